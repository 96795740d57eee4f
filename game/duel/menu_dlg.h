#pragma once
// CMenuDlg: the duel window's small modal menu: concede, minimise, animation speed, help,
// about and close. The caller's result tells what was chosen; only a concession asks more
// of the duel window.
#include "game/shell/velmora_dialog.h"
#include "platform/ui/button.h"

class CMenuDlg : public CBmpBackgroundDlg {
public:
    static constexpr int IDD = 209;
    static constexpr int IDC_CONCEDE = 127;
    static constexpr int IDC_MINIMIZE = 126;
    static constexpr int IDC_ANIMATE = 129;
    static constexpr int IDC_HELP = 125;
    static constexpr int IDC_ABOUT = 124;
    static constexpr int IDC_CLOSE = 123;
    // Results: what was pressed.
    static constexpr int kConcede = 127;
    static constexpr int kHelp = 125;
    static constexpr int kClosed = 123;
    static constexpr int kOpen = -1;

    CMenuDlg(int* result, plat::Window* parent);

    bool GetAnimationFlag() const { return m_animate != 0; }

protected:
    bool onInitDialog() override;
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;
    void onDestroy() override;

private:
    void SetAnimationPictures();
    void Finish(int result);
    void OpenPage(const char* page);

    int* m_result;
    int m_animate = 0;
};
