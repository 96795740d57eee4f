/*
 * Shows one picture in a popup that a timer, a click or its own destruction brings to an end. The
 * fields are stored first, by the constructor with arguments or by Create; onInitDialog then loads
 * the picture, sizes the window from it and starts the timer. The timer, the click and onDestroy
 * all pass through Close, which reads m_modal to choose how to finish.
 */
#include "common/picture_popup.h"

#include "common/log.h"
#include "common/misc_utils.h"
#include "platform/core/app.h"

namespace {

plat::DialogTemplate PopupTemplate() {
    plat::DialogTemplate t;
    t.id = CPictureDlg::kTemplateId;
    t.size = {1, 1};  // sized to the picture once it is known
    return t;
}

}  // namespace

CPictureDlg::CPictureDlg() : plat::Dialog(PopupTemplate()) {}

CPictureDlg::CPictureDlg(const std::string& path, int seconds, bool closeOnClick, const std::string& overlayPath,
                         int overlayX, int overlayY, plat::Window* parent)
    : plat::Dialog(PopupTemplate()) {
    SetFields(path, seconds, closeOnClick, overlayPath, overlayX, overlayY, parent);
    m_modal = true;
}

CPictureDlg::~CPictureDlg() = default;

void CPictureDlg::SetFields(const std::string& path, int seconds, bool closeOnClick, const std::string& overlayPath,
                            int overlayX, int overlayY, plat::Window* parent) {
    m_path = path;
    m_seconds = seconds;
    m_closeOnClick = closeOnClick;
    m_overlayX = overlayX;
    m_overlayY = overlayY;
    // Kept as a handle, not a pointer, so that DoModal looks the window up again when it runs.
    m_parent = parent ? parent->handle() : 0;
    m_overlayLoaded = !overlayPath.empty() && m_overlay.Load(overlayPath);
}

int CPictureDlg::DoModal() {
    m_modal = true;
    return doModal(plat::Window::fromHandle(m_parent));
}

bool CPictureDlg::Create(const std::string& path, int seconds, bool closeOnClick, const std::string& overlayPath,
                         int overlayX, int overlayY, plat::Window* parent) {
    SetFields(path, seconds, closeOnClick, overlayPath, overlayX, overlayY, parent);
    // Set before the window exists, because Close reads it as soon as a timer or click arrives.
    m_modal = false;
    // A picture shown beside the program's work wants no keys: typing goes on where it was.
    layout().style |= plat::Dialog::NoActivate;
    if (!parent && plat::App::instance()) parent = plat::App::instance()->activeWindow();
    return createModeless(parent);
}

bool CPictureDlg::onInitDialog() {
    hide();
    const bool shown = m_viewer.View(this, m_path, nullptr, CImageViewer::kKeepOptions);
    if (m_overlayLoaded) IM_SetViewPaintCB(m_viewer.GetViewId(), PaintOverlay, this);
    // The size comes from the viewer's buffer, so it can be read only after View has run.
    const int width = IM_SizeX(m_viewer.GetBuffer().GetId());
    const int height = IM_SizeY(m_viewer.GetBuffer().GetId());
    int x = 0, y = 0;
    QM_Misc::CenterInWorkArea(x, y, width, height);
    move(plat::Rect::fromXywh(x, y, width, height));
    bringToTop();
    show();
    invalidate(false);
    updateNow();
    // WaitPumping lets messages through, so the popup may be destroyed during the wait. The handle
    // is copied to a local first, and no member is touched until the lookup shows that the window
    // is still there.
    const plat::WindowHandle self = handle();
    QM_Misc::WaitPumping(1);
    if (!plat::Window::fromHandle(self)) return false;
    if (!shown || width <= 0 || height <= 0) {
        // Nothing to show: an empty popup would wait unseen for its owner; close it soon.
        QM_Misc::Log("****GLITCH: picture popup cannot show " + m_path, 2);
        setTimer(kCloseTimer, 1);
        return false;
    }
    // 5 seconds become 5000 ms; zero or less starts no timer, and the popup stays until something
    // else closes it.
    if (m_seconds >= 1) setTimer(kCloseTimer, static_cast<unsigned>(m_seconds) * 1000u);
    return false;
}

void CPictureDlg::PaintOverlay(void* user, plat::Dc& dc, const plat::Rect&, const plat::Rect&) {
    auto* self = static_cast<CPictureDlg*>(user);
    if (!self->exists() || !self->m_overlayLoaded) return;
    self->m_overlay.Draw(dc, self->m_overlayX, self->m_overlayY, plat::Rop::SrcCopy);
}

void CPictureDlg::onTimer(std::uintptr_t id) {
    if (id == kCloseTimer) Close(false);
}

void CPictureDlg::onLButtonUp(plat::Point p, unsigned keys) {
    plat::Dialog::onLButtonUp(p, keys);
    if (m_closeOnClick) Close(false);
}

void CPictureDlg::onDestroy() {
    Close(true);
    plat::Dialog::onDestroy();
}

// May run twice for one popup, since onDestroy calls it again. ended() stops a second endDialog,
// and destroying stops a second destroy() from inside the first.
void CPictureDlg::Close(bool destroying) {
    killTimer(kCloseTimer);
    if (m_modal) {
        if (!ended()) endDialog(2);
        return;
    }
    if (!destroying && exists()) destroy();
}
