/*
 * Two dialog bases differ in lifetime and look. One starts hidden, carries the switch object that
 * ties it to the screen table, and deletes itself once its window is finally destroyed. The other
 * settles its parent at construction, opens modal or modeless, and during initialisation loads its
 * picture, takes over the picture's size and places itself.
 */
#include "game/shell/velmora_dialog.h"

#include <utility>

#include "common/misc_utils.h"
#include "common/resources.h"
#include "game/shell/velmora_app.h"

namespace {

plat::DialogTemplate MadeHidden(plat::DialogTemplate t) {
    t.style |= plat::Dialog::Hidden;
    return t;
}

plat::WindowHandle ParentOrActive(plat::Window* parent) {
    if (!parent) {
        if (CVelmoraApp* app = CVelmoraApp::Get()) parent = app->GetActiveWindow();
    }
    return parent ? parent->handle() : 0;
}

}  // namespace

// The base is built first, so templateId() is usable when m_switch is made.
CVelmoraDialog::CVelmoraDialog(plat::DialogTemplate t, CVelmoraDoc* document)
    : plat::Dialog(MadeHidden(std::move(t))), m_switch(*this, templateId(), document) {}

// Both paths end in delete this, so the object must come from new and callers must not touch it
// afterwards.
void CVelmoraDialog::DestroyScreen() {
    if (exists()) {
        destroy();  // the final destruction deletes the object
    } else {
        delete this;
    }
}

void CVelmoraDialog::onFinalDestroy() { delete this; }

CBmpBackgroundDlg::CBmpBackgroundDlg(std::string picturePath, plat::DialogTemplate t, plat::Window* parent, int width,
                                     int height)
    : plat::Dialog(std::move(t)), m_path(std::move(picturePath)), m_width(width), m_height(height),
      m_parent(ParentOrActive(parent)) {}

CBmpBackgroundDlg::CBmpBackgroundDlg(int pictureStringId, plat::DialogTemplate t, plat::Window* parent, int width,
                                     int height)
    : CBmpBackgroundDlg(LoadResourceString(pictureStringId), std::move(t), parent, width, height) {}

// Call before the window is created, since onInitDialog reads the stored values. A single -1
// centres both axes: (-1, 40) ignores the 40.
void CBmpBackgroundDlg::SetPosition(int x, int y) {
    m_x = x;
    m_y = y;
    // The dialog layer centres a window whose template has no place of its own.
    if (x != kCentred && y != kCentred) layout().position = plat::Point{x, y};
    else layout().position.reset();
}

plat::Window* CBmpBackgroundDlg::GetParentWindow() const { return plat::Window::fromHandle(m_parent); }

int CBmpBackgroundDlg::DoModal() { return doModal(GetParentWindow()); }

bool CBmpBackgroundDlg::Create() { return createModeless(GetParentWindow()); }

bool CBmpBackgroundDlg::onInitDialog() {
    if (!m_picture.Load(m_width, m_height, m_path, false)) {
        // After a failed load the constructor's size stays in force and the dialog still opens.
        QM_Misc::ImageLoadError(m_path, " in CBmpBackgroundDlg::OnInitDialog()");
    } else {
        m_width = m_picture.GetWidth();
        m_height = m_picture.GetHeight();
    }
    if (m_x != kCentred && m_y != kCentred) {
        move(plat::Rect::fromXywh(m_x, m_y, m_width, m_height));
    } else {
        move(plat::Rect::fromXywh(0, 0, m_width, m_height));
        centerOnParent();
    }
    return true;
}

void CBmpBackgroundDlg::onPaint(plat::Dc& dc) {
    if (m_picture.IsValid()) m_picture.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    PaintHook(dc);
}
