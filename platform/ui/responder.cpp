/*
 * Plays the user for modal windows. install registers observer, and each idle report goes to
 * respond, which records the window, picks a script and drives the dialog to its end. Scripts and
 * records share one static State; scripts are tried in the order they were added and leave the
 * list when their count runs out. A script has to be added before its window goes idle, since a
 * window without a match is cancelled.
 */
#include "platform/ui/responder.h"

#include <cstring>

#include "platform/core/display.h"
#include "platform/core/event_loop.h"
#include "platform/core/window.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace plat::responder {

namespace {

// The functions that add scripts set either dialogId or text, and matches looks at text only when
// there is no id.
struct Script {
    std::optional<int> dialogId;
    std::string text;
    std::function<void(Dialog&)> action;
    std::optional<int> result;
    int times = 1;
};

struct State {
    bool installed = false;
    bool autoInstall = true;
    std::vector<Script> scripts;
    std::vector<Record> records;
};

State& state() {
    static State s;
    return s;
}

// Text is compared case-sensitively and may occur anywhere in the message or the caption. An empty
// text matches nothing, so it cannot catch every window.
bool matches(const Script& s, int dialogId, const std::string& text, const std::string& caption) {
    if (s.dialogId) return *s.dialogId == dialogId;
    return !s.text.empty() && (text.find(s.text) != std::string::npos || caption.find(s.text) != std::string::npos);
}

// Clicks the button with the answer's id when the dialog has one, so the
// dialog's own handling runs; ends it with the answer when it stays open.
void finish(Dialog& d, int result) {
    const WindowHandle h = d.handle();
    if (auto* b = d.item<Button>(result); b && b->isVisible() && b->acceptsInput())
        b->click();
    else
        d.send(msg::Command, packCommand(result, bn::Clicked), 0);
    // The handle is looked up first because the click may already have closed the window.
    if (Window::fromHandle(h) && d.isModal() && !d.ended()) d.endDialog(result);
}

void respond(Window& w) {
    State& st = state();
    auto* d = dynamic_cast<Dialog*>(&w);
    Record rec;
    rec.caption = w.text();
    rec.text = d ? d->responderText() : w.text();
    rec.dialogId = d ? d->templateId() : 0;
    if (auto* box = dynamic_cast<MessageBoxDialog*>(&w)) {
        rec.messageBox = true;
        rec.type = box->type();
    }
    std::optional<Script> chosen;
    for (auto it = st.scripts.begin(); it != st.scripts.end(); ++it) {
        if (!matches(*it, rec.dialogId, rec.text, rec.caption)) continue;
        // A copy is needed because the script may be erased here, and its action may change the
        // list while it runs. Only a positive count runs down: 1 drops to 0 and removes the
        // script, while -1 stays.
        chosen = *it;
        if (it->times > 0 && --it->times == 0) st.scripts.erase(it);
        break;
    }
    const WindowHandle h = w.handle();
    if (!d) {
        // There is no Dialog to hand to an action, so only the script's result counts here.
        rec.answer = chosen && chosen->result ? *chosen->result : 2;
        st.records.push_back(rec);
        w.endModalLoop(rec.answer);
        return;
    }
    const int fallback = d->cancelChoice();
    rec.answer = chosen && chosen->result ? *chosen->result : fallback;
    // An index is kept rather than a reference, since an action may open further modal windows
    // whose records make the vector reallocate.
    const std::size_t at = st.records.size();
    st.records.push_back(rec);
    if (chosen && chosen->action) {
        chosen->action(*d);
        if (!Window::fromHandle(h) || !d->isModal() || d->ended()) {
            if (d->ended()) st.records[at].answer = d->result();
            return;
        }
    }
    if (chosen && chosen->result) {
        finish(*d, *chosen->result);
    } else {
        // As Escape would: the dialog's own cancel handling first.
        Message esc;
        esc.window = h;
        esc.id = msg::KeyDown;
        esc.wParam = 27;
        d->preTranslateMessage(esc);
        // A Yes/No message box ignores Escape and is still open here, so it ends with its cancel
        // choice, No.
        if (Window::fromHandle(h) && d->isModal() && !d->ended()) d->endDialog(fallback);
    }
    // The dialog's own handlers may have ended it with a different value, so the record takes the
    // actual result.
    if (Window::fromHandle(h) && d->ended()) st.records[at].answer = d->result();
}

void observer(Window& w, ModalEvent e) {
    if (e != ModalEvent::Idle) return;
    respond(w);
}

void addScript(Script s) { state().scripts.push_back(std::move(s)); }

}  // namespace

void install() {
    state().installed = true;
    setModalObserver(observer);
}

void uninstall() {
    // Without this test an observer set by other code would be removed.
    if (!state().installed) return;
    state().installed = false;
    setModalObserver({});
}

bool installed() { return state().installed; }

void installIfHeadless() {
    State& st = state();
    if (st.installed || !st.autoInstall) return;
    Display* d = display();
    // Having no display at all counts as headless.
    if (d && std::strcmp(d->name(), "headless") != 0) return;
    install();
}

// This affects later calls of installIfHeadless; a responder already installed stays.
void setAutoInstall(bool on) { state().autoInstall = on; }

// The installed and autoInstall flags are kept.
void reset() {
    state().scripts.clear();
    state().records.clear();
}

void answer(int dialogId, int result, int times) { addScript({dialogId, {}, {}, result, times}); }

void answerText(std::string textContains, int result, int times) {
    addScript({std::nullopt, std::move(textContains), {}, result, times});
}

void act(int dialogId, std::function<void(Dialog&)> action, std::optional<int> result, int times) {
    addScript({dialogId, {}, std::move(action), result, times});
}

void actText(std::string textContains, std::function<void(Dialog&)> action, std::optional<int> result, int times) {
    addScript({std::nullopt, std::move(textContains), std::move(action), result, times});
}

// The list is live: later answers add to it and reset empties it.
const std::vector<Record>& records() { return state().records; }

}  // namespace plat::responder
