#pragma once
// The login screen, screen 1: the account name, the password and a billboard text (a short
// note other players see in the lobby during this session). CONTINUE checks the name and
// password, hands the three to the document and moves on to the contents screen; BACK
// returns to the splash screen.
#include <string>
#include <string_view>

#include "common/login_rules.h"
#include "common/transparent_controls.h"
#include "game/shell/background_view.h"

class CLobbyLoginView : public CVelmoraView {
public:
    static constexpr int IDD = 139;
    static constexpr int IDC_LOGIN = 1006;
    static constexpr int IDC_PASSWORD = 1016;
    static constexpr int IDC_BILLBOARD = 1003;
    static constexpr int IDC_CONTINUE = 1048;
    static constexpr int IDC_BACK = 1046;
    static constexpr int IDC_LOGINHELP = 1047;

    static constexpr int kNameLimit = static_cast<int>(LoginRules::kMaxLength);
    static constexpr int kBillboardTypingLimit = 80;
    static constexpr int kBillboardStoredLimit = 150;
    // Characters the login and password edits refuse (the rule the server's account commands
    // keep too).
    static constexpr std::string_view kRefusedCharacters = LoginRules::kRefusedCharacters;

    static constexpr const char* kEmptyLogin = "You must type an account name to log on";
    static constexpr const char* kEmptyPassword = "You must type a password to log on";
    static constexpr const char* kBadLogin =
        "An account name is at most 16 letters, digits, '-' or '_' and cannot hold blanks or punctuation";
    static constexpr const char* kBadPassword =
        "A password is at most 16 characters and cannot hold blanks, quotes or punctuation";

    // The message that refuses this login and password, or empty when both may be used.
    // Pasted or saved text is not filtered as it is typed, so the whole text is checked.
    static std::string CheckLogin(std::string_view login, std::string_view password);
    static bool IsRefusedCharacter(char32_t ch);

    CLobbyLoginView();

    void OnEnter() override { OnContinue(); }
    void OnEscape() override { OnBack(); }

    void OnInitialUpdate() override;

    void OnContinue();
    void OnBack();
    void OnLoginHelp();

protected:
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;
    bool onChar(char32_t ch) override;
    void onSetFocus(plat::WindowHandle previous) override;
    void ctlColor(plat::Control& child, plat::ControlColors& colors) override;

private:
    // A multi-line edit: Return starts a new line in it.
    plat::Edit* Billboard() const;

    CFilterEdit m_loginEdit;
    CFilterEdit m_passwordEdit;
    CFilterEdit* m_firstFocus = nullptr;
    std::string m_login;
    std::string m_password;
    std::string m_billboard;
};
