// plat-demo: a small program on the platform layer until the game exists.
// A borderless 800 x 600 main window with an animated box, two child
// buttons, a modal dialog, keys and double clicks. Escape quits, F12
// minimises, a double click on the board pauses the animation.
#include <string>

#include "platform/backend/backend.h"
#include "platform/core/app.h"
#include "platform/core/event_loop.h"
#include "platform/core/keys.h"
#include "platform/core/window.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/text.h"

namespace {

using namespace plat;

constexpr int kOpenDialog = 1001;
constexpr int kQuit = 1002;
constexpr std::uintptr_t kAnimTimer = 106;

// A click takes two events: the press darkens the button and captures the mouse, and the release
// decides whether it counts. The button does nothing itself; it notifies its parent, and
// Board::onCommand tells the buttons apart by control id.
class DemoButton : public Window {
public:
    void make(Window& parent, Rect r, int id, std::string text) {
        CreateParams p;
        p.parent = &parent;
        p.rect = r;
        p.controlId = id;
        p.text = std::move(text);
        p.visible = true;
        create(p);
    }

protected:
    void onPaint(Dc& dc) override {
        dc.fillRect(clientRect(), pressed_ ? rgb(90, 60, 30) : rgb(160, 120, 60));
        dc.frameRect(clientRect(), rgb(250, 250, 200));
        dc.setBkMode(BkMode::Transparent);
        dc.setTextColor(rgb(250, 250, 200));
        Rect r = clientRect();
        drawText(dc, text(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    void onLButtonDown(Point, unsigned) override {
        pressed_ = true;
        // The capture brings the release here even when the pointer has left the button. Without
        // it pressed_ could stay true and the button stay dark.
        setCapture();
        invalidate(false);
    }
    void onLButtonUp(Point p, unsigned) override {
        // A release outside cancels the click: on a 160 x 40 button, (170, 10) only restores the
        // look and sends no command.
        const bool inside = clientRect().contains(p);
        pressed_ = false;
        releaseCapture();
        invalidate(false);
        // Comes last because the parent's answer may be a whole modal dialog; by then the button
        // is up and the capture is free.
        if (inside) notifyParent(0);
    }

private:
    bool pressed_ = false;
};

class DemoDialog : public Window {
protected:
    void onPaint(Dc& dc) override {
        dc.fillRect(clientRect(), rgb(30, 30, 60));
        dc.frameRect(clientRect(), rgb(200, 200, 255));
        dc.setBkMode(BkMode::Transparent);
        dc.setTextColor(rgb(230, 230, 255));
        Rect r = clientRect().inflate(-10, -10);
        drawText(dc, "A modal dialog. Click anywhere or press Return to close it.", r, DT_CENTER | DT_WORDBREAK);
    }
    void onLButtonUp(Point, unsigned) override { endModalLoop(1); }
    bool onKeyDown(int k, bool) override {
        // The number given here is what runModalLoop() returns to the board: 1 for Return or a
        // click, 2 for Escape.
        if (k == key::Return || k == key::Escape) endModalLoop(k == key::Return ? 1 : 2);
        return true;
    }
};

// The board paints everything from its state (pos_, status_); the handlers change that state and
// invalidate the area it touches. The timer moves the box, and button commands arrive in
// onCommand.
class Board : public Window {
public:
    bool make() {
        CreateParams p;
        p.kind = WindowKind::Popup;
        p.rect = Rect::fromXywh(0, 0, 800, 600);
        p.text = "plat-demo";
        p.doubleClicks = true;
        // The buttons and the timer need an existing window, so a failure stops here and makes
        // initInstance() fail too.
        if (!create(p)) return false;
        centerInWorkArea();
        open_.make(*this, Rect::fromXywh(600, 480, 160, 40), kOpenDialog, "Open dialog");
        quit_.make(*this, Rect::fromXywh(600, 530, 160, 40), kQuit, "Quit");
        setTimer(kAnimTimer, 30);
        show();
        return true;
    }

protected:
    void onPaint(Dc& dc) override {
        // Bands of 20 rows, green rising from 40 at the top to 112 in the last one (40 + 580 / 8).
        // They cover the whole board and so wipe out the box's old place.
        for (int y = 0; y < 600; y += 20) dc.fillRect({0, y, 800, y + 20}, rgb(20, 40 + y / 8, 60));
        dc.fillRect(Rect::fromXywh(pos_.x, pos_.y, 40, 40), rgb(250, 200, 40));
        dc.setBkMode(BkMode::Transparent);
        dc.setTextColor(rgb(255, 255, 255));
        Rect r{20, 20, 780, 60};
        drawText(dc, status_, r, DT_LEFT | DT_WORDBREAK);
    }
    void onTimer(std::uintptr_t id) override {
        // The timer keeps ticking during a pause and its ticks are dropped, so the box goes on
        // later from the same place.
        if (id != kAnimTimer || paused_) return;
        // Taken before the step: the repaint must cover the old square and the new one, or the box
        // would leave a trail.
        const Rect old = Rect::fromXywh(pos_.x, pos_.y, 40, 40);
        pos_ = pos_ + vel_;
        // The limits are the board's size less the 40 pixel box, with 80 at the top for the status
        // text. The box turns only after passing a limit: x goes 760, 764, then back to 760, so
        // the next tick does not turn it again.
        if (pos_.x < 0 || pos_.x > 760) vel_.x = -vel_.x;
        if (pos_.y < 80 || pos_.y > 560) vel_.y = -vel_.y;
        invalidate(old.unite(Rect::fromXywh(pos_.x, pos_.y, 40, 40)), false);
    }
    void onLButtonDblClk(Point, unsigned) override {
        paused_ = !paused_;
        say(paused_ ? "Paused (double click to go on)" : "Running");
    }
    void onMouseMove(Point p, unsigned) override { mouse_ = p; }
    bool onKeyDown(int k, bool) override {
        if (k == key::Escape) postQuitMessage(0);
        else if (k == key::F12) minimize();
        else say("Key " + std::to_string(k) + " at " + std::to_string(mouse_.x) + "," + std::to_string(mouse_.y));
        return true;
    }
    bool onChar(char32_t c) override {
        // Only printable ASCII is shown, so the cast to char loses nothing.
        if (c >= 32 && c < 127) say(std::string("Typed '") + static_cast<char>(c) + "'");
        return true;
    }
    bool onCommand(int id, int, WindowHandle) override {
        if (id == kQuit) {
            postQuitMessage(0);
        } else if (id == kOpenDialog) {
            DemoDialog dlg;
            CreateParams p;
            p.kind = WindowKind::Dialog;
            p.parent = this;
            p.rect = Rect::fromXywh(0, 0, 300, 120);
            // If the dialog cannot be created the board has not been disabled yet, and nothing
            // needs undoing.
            if (dlg.create(p)) {
                dlg.centerOnParent();
                enable(false);
                dlg.show();
                // Blocks until the dialog calls endModalLoop(), so a dialog on the stack outlives
                // its own loop. The board is disabled meanwhile, and enabled again before the
                // dialog is destroyed.
                const int r = dlg.runModalLoop();
                enable(true);
                dlg.destroy();
                say("The dialog ended with " + std::to_string(r));
            }
        }
        return true;
    }
    void onClose() override { postQuitMessage(0); }

private:
    void say(std::string s) {
        status_ = std::move(s);
        // This strip holds the whole text rectangle (rows 20 to 60), so the old text is painted
        // over with the new.
        invalidate(Rect{0, 0, 800, 80}, false);
    }
    DemoButton open_, quit_;
    Point pos_{100, 200};
    Point vel_{4, 3};
    Point mouse_;
    bool paused_ = false;
    std::string status_ = "plat-demo: Escape quits, F12 minimises, double click pauses";
};

class DemoApp : public App {
public:
    bool initInstance() override {
        if (!board_.make()) return false;
        setMainWindow(&board_);
        return true;
    }

private:
    // A member of the app, so the pointer given to setMainWindow() stays valid as long as the app
    // does.
    Board board_;
};

}  // namespace

int main(int argc, char** argv) {
    DemoApp app;
    return plat::runApp(app, argc, argv);
}
