/*
 * Builds the main window as a hidden popup, remembers the view on show by its window handle, and
 * passes closing to the document and re-enabling to that view.
 */
#include "game/shell/main_frame.h"

#include "common/dib.h"
#include "common/log.h"
#include "common/misc_utils.h"
#include "common/resources.h"
#include "game/shell/background_view.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/event_loop.h"

namespace {

constexpr plat::MsgId kReactivated = plat::kFirstAppMessage + 0x1C0;

}  // namespace

bool CVMMainFrame::PreCreateWindow(plat::CreateParams& cp) {
    int x = 0, y = 0;
    QM_Misc::CenterInWorkArea(x, y, kWidth, kHeight);
    cp.kind = plat::WindowKind::Popup;
    cp.parent = nullptr;
    cp.rect = plat::Rect::fromXywh(x, y, kWidth, kHeight);
    cp.doubleClicks = true;
    cp.icon = LoadInstalledPicture(ResourceIconPath(kProgramIconId));
    if (cp.icon.empty()) QM_Misc::Log("****GLITCH: the program icon is missing", 2);
    return true;
}

bool CVMMainFrame::Create(const std::string& title) {
    plat::CreateParams cp;
    cp.text = title;
    if (!PreCreateWindow(cp)) return false;
    cp.visible = false;
    return create(cp);
}

CVelmoraView* CVMMainFrame::GetActiveView() const {
    // The handle is looked up afresh on each call, so a view destroyed since it was set gives null
    // instead of a dangling pointer.
    return dynamic_cast<CVelmoraView*>(plat::Window::fromHandle(m_activeView));
}

void CVMMainFrame::SetActiveView(CVelmoraView* view) {
    m_activeView = view && view->exists() ? view->handle() : 0;
    // A hidden view is recorded but gets no focus, so callers show the view first when the focus
    // should move.
    if (view && view->isVisible()) view->setFocus();
}

void CVMMainFrame::onClose() {
    if (m_document && !m_document->CanCloseFrame(*this)) return;
    destroy();
}

void CVMMainFrame::onEnable(bool enabled) {
    if (enabled) post(kReactivated);
}

plat::LResult CVMMainFrame::onAppMessage(plat::MsgId id, plat::WParam w, plat::LParam l) {
    if (id != kReactivated) return plat::Window::onAppMessage(id, w, l);
    CVelmoraView* view = GetActiveView();
    // Tested on arrival, not when posted: another modal window may have opened in between, or the
    // view may have been hidden.
    if (view && view->isVisible() && acceptsInput() && !plat::currentModalWindow()) view->OnReactivated();
    return 0;
}
