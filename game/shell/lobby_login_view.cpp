/*
 * Collects the account name, password and billboard text, checks them and passes them to the
 * document before moving on to the contents screen. OnInitialUpdate fills the fields from the
 * document or, failing that, from the saved profile, and picks the edit that gets the keyboard
 * first. OnContinue reads the fields back, and nothing is saved or switched until both the check
 * and the document have accepted the login. The remaining handlers route keys and clicks and
 * colour the controls to suit the picture behind them.
 */
#include "game/shell/lobby_login_view.h"

#include <string>
#include <utility>

#include "common/log.h"
#include "common/registry.h"
#include "common/resources.h"
#include "common/web_pages.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/gfx/text.h"
#include "platform/ui/button.h"
#include "platform/ui/edit.h"

namespace {

constexpr const char* kSection = "UserInput";

// Labels share the id 0 because no code looks them up; ctlColor knows them by their class name.
// The buttons get their places later, from kPlaces.
plat::DialogTemplate LoginForm() {
    using K = plat::ControlKind;
    plat::DialogTemplate t;
    t.id = CLobbyLoginView::IDD;
    t.items = {
        {0, K::Static, plat::Rect::fromXywh(615, 34, 156, 18), 0, "Login:"},
        {CLobbyLoginView::IDC_LOGIN, K::Edit, plat::Rect::fromXywh(615, 54, 156, 25), plat::Edit::AutoHScroll, ""},
        {0, K::Static, plat::Rect::fromXywh(615, 113, 156, 18), 0, "Password:"},
        {CLobbyLoginView::IDC_PASSWORD, K::Edit, plat::Rect::fromXywh(615, 133, 156, 25),
         plat::Edit::AutoHScroll | plat::Edit::Password, ""},
        {0, K::Static, plat::Rect::fromXywh(615, 192, 156, 18), 0, "Billboard:"},
        {CLobbyLoginView::IDC_BILLBOARD, K::Edit, plat::Rect::fromXywh(615, 212, 156, 102), plat::Edit::Multiline,
         ""},
        {0, K::Static, plat::Rect::fromXywh(40, 500, 520, 60), 0,
         "This information will be visible when other players look at you during this session. You can use this "
         "space to say what kind of game you're in the mood to play today, etc."},
        {CLobbyLoginView::IDC_CONTINUE, K::Button, {}, 0, "CONTINUE"},
        {CLobbyLoginView::IDC_BACK, K::Button, {}, 0, "BACK"},
        {CLobbyLoginView::IDC_LOGINHELP, K::Button, {}, 0, "LOGINHELP"},
    };
    return t;
}

struct ButtonPlace {
    int id;
    plat::Rect rect;
};

constexpr ButtonPlace kPlaces[] = {
    {CLobbyLoginView::IDC_CONTINUE, plat::Rect::fromXywh(613, 349, 160, 47)},
    {CLobbyLoginView::IDC_BACK, plat::Rect::fromXywh(613, 431, 160, 47)},
    {CLobbyLoginView::IDC_LOGINHELP, plat::Rect::fromXywh(613, 515, 187, 47)},
};

// The length is counted in decoded characters, not bytes, so a cut never splits a multi-byte
// character: 151 characters with a limit of 150 lose just the last one. The limit must not be
// negative, as the cast would turn it into a huge number and nothing would be cut.
std::string CutTo(const std::string& text, int maxChars) {
    std::u32string chars = plat::decodeText(text);
    if (chars.size() <= static_cast<std::size_t>(maxChars)) return text;
    chars.resize(static_cast<std::size_t>(maxChars));
    return plat::encodeText(chars);
}

}  // namespace

plat::Edit* CLobbyLoginView::Billboard() const { return item<plat::Edit>(IDC_BILLBOARD); }

bool CLobbyLoginView::IsRefusedCharacter(char32_t ch) { return LoginRules::IsRefusedCharacter(ch); }

// The first rule broken decides the message, so two empty fields complain about the name only.
// Empty text is tested ahead of the character rules to give it a message of its own.
std::string CLobbyLoginView::CheckLogin(std::string_view login, std::string_view password) {
    if (login.empty()) return kEmptyLogin;
    if (password.empty()) return kEmptyPassword;
    if (!LoginRules::IsTypable(login)) return kBadLogin;
    if (!LoginRules::IsTypable(password)) return kBadPassword;
    return {};
}

CLobbyLoginView::CLobbyLoginView()
    : CVelmoraView(IDS_LOGIN_BACKGROUND, LoginForm(), IDS_LOGIN_PANEL, false) {
    // The edits are members of this class, tied to their controls by id here so that
    // OnInitialUpdate can use them directly.
    bindItem(IDC_LOGIN, m_loginEdit);
    bindItem(IDC_PASSWORD, m_passwordEdit);
}

void CLobbyLoginView::OnInitialUpdate() {
    CVelmoraView::OnInitialUpdate();
    const std::string refused(kRefusedCharacters);
    for (CFilterEdit* edit : {&m_loginEdit, &m_passwordEdit}) {
        edit->SetForbiddenCharacters(refused);
        edit->setLimitText(kNameLimit);
        edit->SetColors(plat::rgb(0, 0, 0), plat::rgb(255, 255, 255));
    }
    plat::Edit* billboard = Billboard();
    // The edit may be missing from the form, so every use of the billboard tests the pointer
    // first.
    if (billboard) billboard->setLimitText(kBillboardTypingLimit);

    // Until a login is handed to the document in this run, the saved one is offered.
    const CVelmoraDoc* doc = GetSwitchableView().GetDocument();
    // Name and billboard are taken from the same source as a pair. If the document has a name but
    // an empty billboard, the field stays empty and the saved text is not mixed in.
    if (doc && !doc->GetLoginName().empty()) {
        m_login = doc->GetLoginName();
        m_billboard = doc->GetBillboard();
    } else {
        m_login = QM_Misc::GetProfileString(kSection, "Login", "");
        m_billboard = QM_Misc::GetProfileString(kSection, "Billboard", "");
    }
    // The saved text may be longer than the 80 characters set as the typing limit; up to 150 are
    // kept.
    m_billboard = CutTo(m_billboard, kBillboardStoredLimit);

    for (const ButtonPlace& place : kPlaces) AttachPictureButton(place.id, place.rect);
    m_loginEdit.setText(m_login);
    // The password is left blank even when the document knows the name, so it has to be typed on
    // each visit.
    m_passwordEdit.setText({});
    if (billboard) billboard->setText(m_billboard);
    // The frame gives the keyboard to the screen when it is shown; it is passed on then.
    m_firstFocus = m_login.empty() ? &m_loginEdit : &m_passwordEdit;
    // A known name sends the keyboard to the password edit, an empty one to the name edit. On a
    // view that is already visible the choice is used up here, so onSetFocus does not apply it a
    // second time.
    if (isVisible()) focusItem(*std::exchange(m_firstFocus, nullptr));
}

void CLobbyLoginView::onSetFocus(plat::WindowHandle previous) {
    // The exchange clears the choice before the focus moves, so it works once; later focus changes
    // take the normal path and do not pull the player back to the first field.
    if (CFilterEdit* edit = std::exchange(m_firstFocus, nullptr))
        focusItem(*edit);
    else
        CVelmoraView::onSetFocus(previous);
}

void CLobbyLoginView::OnContinue() {
    m_login = m_loginEdit.text();
    m_password = m_passwordEdit.text();
    m_billboard = Billboard() ? CutTo(Billboard()->text(), kBillboardStoredLimit) : std::string();
    const std::string refusal = CheckLogin(m_login, m_password);
    if (!refusal.empty()) {
        AppMessageBox(refusal);
        return;
    }
    CVelmoraDoc* doc = GetSwitchableView().GetDocument();
    // When the document turns the login down, the screen stays as it is, no message is shown from
    // here, and the profile keeps its earlier values.
    if (!doc || !doc->SetLogin(m_login, m_password, m_billboard)) return;
    m_password.clear();
    // Only the name and the billboard go into the profile; the password is not written there.
    QM_Misc::WriteProfileString(kSection, "Login", m_login);
    QM_Misc::WriteProfileString(kSection, "Billboard", m_billboard);
    // The switch comes last because it releases this screen, and the members are needed for the
    // profile writes before it.
    if (CVelmoraApp* app = CVelmoraApp::Get()) app->SwitchToView(kContentsScreen, true);
}

void CLobbyLoginView::OnBack() {
    if (CVelmoraApp* app = CVelmoraApp::Get()) app->SwitchToView(kSplashScreen, true);
}

void CLobbyLoginView::OnLoginHelp() {
    QM_Misc::OpenHelpPageOrSay("HelpLogin", true);
}

bool CLobbyLoginView::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (code == plat::bn::Clicked) {
        switch (controlId) {
            case IDC_CONTINUE: OnContinue(); return true;
            case IDC_BACK: OnBack(); return true;
            case IDC_LOGINHELP: OnLoginHelp(); return true;
            default: break;
        }
    }
    return CVelmoraView::onCommand(controlId, code, sender);
}

bool CLobbyLoginView::onChar(char32_t ch) {
    // A refused character is reported as handled, so the base class does not see it.
    if (IsRefusedCharacter(ch)) return true;
    return CVelmoraView::onChar(ch);
}

void CLobbyLoginView::ctlColor(plat::Control& child, plat::ControlColors& colors) {
    // The base class sets its colours first and the cases below override them; the other controls,
    // such as the name and password edits, keep what it chose.
    CVelmoraView::ctlColor(child, colors);
    if (child.controlId() == IDC_BILLBOARD) {
        colors.text = plat::rgb(255, 255, 255);
        colors.bkColor = plat::rgb(0, 0, 0);
        colors.brush = plat::rgb(0, 0, 0);
    } else if (std::string_view(child.className()) == "Static") {
        colors.text = plat::rgb(255, 255, 255);
        colors.bkMode = plat::BkMode::Transparent;
        // Without a brush and with a transparent text background, the picture stays visible behind
        // the white label text.
        colors.brush.reset();
    }
}
