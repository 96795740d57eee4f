/*
 * Asks for a name, a password and whether to stay off the collection servers, and keeps the
 * answers for the caller to read after the dialog closes. Each run starts by clearing the earlier
 * answers, and only onOK fills them in, so a cancelled run leaves them empty. The check box draws
 * itself, while the dialog turns its mark on and off. The stored password is wiped at the start of
 * a run and on destruction.
 */
#include "deckeditor/login_dlg.h"

#include "platform/gfx/text.h"
#include "platform/sys/secrets.h"
#include "platform/ui/edit.h"
#include "platform/ui/style.h"

namespace {

plat::DialogTemplate LoginTemplate() {
    using plat::Control;
    using plat::ControlKind;
    plat::DialogTemplate t;
    t.id = CLoginDlg::kTemplateId;
    t.caption = "Login to Cardwright";
    t.size = {370, 150};
    t.style = plat::Dialog::Framed;
    t.items = {
        {0, ControlKind::Static, {12, 18, 84, 36}, 0, "Login"},
        {CLoginDlg::kNameEdit, ControlKind::Edit, {90, 14, 252, 36}, Control::Border | Control::TabStop, ""},
        {0, ControlKind::Static, {12, 50, 84, 68}, 0, "Password"},
        {CLoginDlg::kPasswordEdit, ControlKind::Edit, {90, 46, 252, 68},
         Control::Border | Control::TabStop | plat::Edit::Password, ""},
        {CLoginDlg::kNoConnectCheck, ControlKind::Button, {12, 90, 358, 110},
         plat::Button::OwnerDraw | Control::TabStop, "Don't connect to QM servers to update collection"},
        {plat::id::Ok, ControlKind::Button, {270, 14, 358, 38}, plat::Button::DefPush | Control::TabStop, "OK"},
        {plat::id::Cancel, ControlKind::Button, {270, 46, 358, 70}, Control::TabStop, "Cancel"},
    };
    return t;
}

}  // namespace

// The box is 13 pixels square and centred in the height of the control: in a row 20 high it starts
// (20 - 13) / 2 = 3 pixels down. The text begins 6 pixels to its right, and the focus frame goes
// round the text area alone.
void CCheckBox::drawItem(plat::DrawItem& item) {
    plat::Dc& dc = *item.dc;
    const plat::Rect r = item.rect;
    dc.fillRect(r, plat::sys::Face);
    const int box = 13;
    const int top = r.top + (r.height() - box) / 2;
    const plat::Rect square = plat::Rect::fromXywh(r.left + 1, top, box, box);
    dc.fillRect(square, plat::sys::WindowBg);
    dc.frameRect(square, plat::sys::Shadow);
    if (item.state & plat::DrawItem::Checked) {
        // A tick of two strokes.
        for (int w = 0; w < 2; ++w) {
            dc.line({square.left + 3, top + 6 + w}, {square.left + 5, top + 8 + w}, plat::sys::WindowText);
            dc.line({square.left + 5, top + 8 + w}, {square.left + 10, top + 3 + w}, plat::sys::WindowText);
        }
    }
    dc.setTextColor((item.state & plat::DrawItem::Disabled) ? plat::sys::GrayText : plat::sys::WindowText);
    dc.setBkMode(plat::BkMode::Transparent);
    plat::Rect textRect{square.right + 6, r.top, r.right, r.bottom};
    plat::drawText(dc, text(), textRect, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
    if (item.state & plat::DrawItem::HasFocus) dc.frameRect(textRect, plat::sys::Shadow);
}

CLoginDlg::CLoginDlg() : plat::Dialog(LoginTemplate()) { bindItem(kNoConnectCheck, m_check); }

CLoginDlg::~CLoginDlg() { ForgetPassword(); }

// Works on m_password alone; a copy taken through GetPassword is the caller's to wipe. It is
// public so that the caller can drop the password before the dialog object goes.
void CLoginDlg::ForgetPassword() { plat::wipeSecret(m_password); }

bool CLoginDlg::onInitDialog() {
    m_name.clear();
    ForgetPassword();
    m_noConnect = false;
    m_check.setChecked(false);
    return true;
}

bool CLoginDlg::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (controlId == kNoConnectCheck && code == plat::bn::Clicked) {
        // The mark changes here, on the click notification; m_noConnect follows only when onOK
        // reads the box.
        m_check.setChecked(!m_check.checked());
        return true;
    }
    return plat::Dialog::onCommand(controlId, code, sender);
}

// Copies the controls into the members before the base class handles OK. Nothing is checked, so an
// empty name or password passes; a control that isn't found leaves its member as onInitDialog
// cleared it.
void CLoginDlg::onOK() {
    if (plat::Control* name = item(kNameEdit)) m_name = name->text();
    if (plat::Control* password = item(kPasswordEdit)) m_password = password->text();
    m_noConnect = m_check.checked();
    plat::Dialog::onOK();
}
