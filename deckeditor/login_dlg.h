#pragma once
// The deck editor's login dialog: name, password and whether to leave the collection
// servers alone (work from the cached collection).
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/dialog.h"

// A check box: an owner-drawn button that turns its mark on and off when clicked.
class CCheckBox : public plat::CheckBox {
protected:
    void drawItem(plat::DrawItem& item) override;
};

class CLoginDlg : public plat::Dialog {
public:
    static constexpr int kTemplateId = 2001;
    static constexpr int kNameEdit = 1000;
    static constexpr int kPasswordEdit = 1001;
    static constexpr int kNoConnectCheck = 1002;

    CLoginDlg();
    ~CLoginDlg() override;

    // Filled when OK closes the dialog.
    const std::string& GetName() const { return m_name; }
    const std::string& GetPassword() const { return m_password; }
    bool GetNoConnect() const { return m_noConnect; }
    // Overwrites the password it kept.
    void ForgetPassword();

protected:
    bool onInitDialog() override;
    void onOK() override;
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;

private:
    CCheckBox m_check;
    std::string m_name;
    std::string m_password;
    bool m_noConnect = false;
};
