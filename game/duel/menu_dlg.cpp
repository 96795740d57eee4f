/*
 * Shows the six buttons of the in-game menu and reports the press through the caller's int. The
 * constructor marks that int as open, onCommand carries out what a button does on the spot, and
 * Finish stores the result and ends the dialog. The animation button alone keeps the menu up: it
 * flips a stored setting and changes its own pictures. The int must outlive the dialog, because
 * onDestroy still reads and may write it.
 */
#include "game/duel/menu_dlg.h"

#include "common/dib.h"
#include "common/log.h"
#include "common/registry.h"
#include "common/resources.h"
#include "common/web_pages.h"
#include "game/shell/velmora_app.h"
#include "platform/ui/message_box.h"

namespace {

constexpr const char* kPicture = "bin\\bitmaps\\intrface\\MenuDlg.bmp";
constexpr int kAreaWidth = 800;
constexpr int kAreaHeight = 600;
constexpr int kMenuX = 336;
constexpr int kMenuY = 215;
constexpr int kMenuWidth = 126;
constexpr int kMenuHeight = 170;

// The name is both the caption and the stem of the picture files, which add U for up and D for
// down.
struct MenuButton {
    int id;
    const char* name;
    int y;
    int height;
};

constexpr MenuButton kButtons[] = {
    {CMenuDlg::IDC_CONCEDE, "MENU_CONCEDE", 6, 21},  {CMenuDlg::IDC_MINIMIZE, "MENU_MINIMIZE", 32, 22},
    {CMenuDlg::IDC_ANIMATE, "MENU_ANIMATE", 60, 23}, {CMenuDlg::IDC_HELP, "MENU_HELP", 88, 22},
    {CMenuDlg::IDC_ABOUT, "MENU_ABOUT", 115, 19},    {CMenuDlg::IDC_CLOSE, "MENU_CLOSEMENU", 142, 22},
};

plat::DialogTemplate MenuLayout() {
    plat::DialogTemplate t;
    t.id = CMenuDlg::IDD;
    t.size = {kMenuWidth, kMenuHeight};
    for (const MenuButton& b : kButtons)
        t.items.push_back({b.id, plat::ControlKind::Button, plat::Rect::fromXywh(8, b.y, 112, b.height), 0, b.name});
    return t;
}

plat::Surface ButtonPicture(const std::string& name) { return LoadInstalledPicture(ResourceBitmapPath(name)); }

}  // namespace

CMenuDlg::CMenuDlg(int* result, plat::Window* parent)
    : CBmpBackgroundDlg(kPicture, MenuLayout(), parent, kAreaWidth, kAreaHeight), m_result(result) {
    if (m_result) *m_result = kOpen;
}

bool CMenuDlg::onInitDialog() {
    CBmpBackgroundDlg::onInitDialog();
    // Any nonzero stored value becomes 1, so the toggle in onCommand works on 0 and 1 alone.
    m_animate = QM_Misc::GetProfileInt("", "fastgraphics", 0) != 0 ? 1 : 0;
    // The base centred the window at its picture's size; the menu has its place in the
    // 800 x 600 area centred where that window is.
    const plat::Rect placed = rect();
    // Works back from the window's centre to the area's corner. With the centre at (512, 384) the
    // area starts at (112, 84), and the menu goes to (448, 299).
    const int areaLeft = placed.left + placed.width() / 2 - kAreaWidth / 2;
    const int areaTop = placed.top + placed.height() / 2 - kAreaHeight / 2;
    move(plat::Rect::fromXywh(areaLeft + kMenuX, areaTop + kMenuY, kMenuWidth, kMenuHeight));
    for (const MenuButton& b : kButtons) {
        auto* button = item<plat::Button>(b.id);
        if (!button) continue;
        // The animation button's pictures depend on the setting, so SetAnimationPictures loads
        // them after the loop.
        if (b.id != IDC_ANIMATE) {
            button->setPictures(ButtonPicture(std::string(b.name) + "U"), ButtonPicture(std::string(b.name) + "D"));
        }
        button->move(plat::Rect::fromXywh(8, b.y, 112, b.height));
    }
    SetAnimationPictures();
    invalidate(true);
    return true;
}

void CMenuDlg::SetAnimationPictures() {
    auto* button = item<plat::Button>(IDC_ANIMATE);
    if (!button) return;
    if (m_animate)
        button->setPictures(ButtonPicture("MENU_HIGHU"), ButtonPicture("MENU_HIGHD"));
    else
        button->setPictures(ButtonPicture("MENU_LOWU"), ButtonPicture("MENU_LOWD"));
}

void CMenuDlg::Finish(int result) {
    // Stored before the dialog ends, so that onDestroy no longer finds the open mark and leaves
    // the choice alone.
    if (m_result) *m_result = result;
    endDialog(plat::id::Ok);
}

void CMenuDlg::OpenPage(const char* page) {
    QM_Misc::OpenHelpPageOrSay(page, false, this);
}

bool CMenuDlg::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (code != plat::bn::Clicked) return CBmpBackgroundDlg::onCommand(controlId, code, sender);
    switch (controlId) {
        case IDC_CONCEDE: Finish(kConcede); return true;
        // Minimising reports the same result as closing, so the caller cannot tell the two apart.
        case IDC_MINIMIZE: {
            if (CVelmoraApp* app = CVelmoraApp::Get()) app->MinimizeMainWindow();
            Finish(kClosed);
            return true;
        }
        case IDC_ANIMATE:
            // Turns 0 into 1 and 1 into 0; the new value is written at once and does not wait for
            // the menu to close.
            m_animate = (m_animate + 1) % 2;
            QM_Misc::WriteProfileInt("", "fastgraphics", m_animate);
            SetAnimationPictures();
            return true;
        case IDC_HELP:
            QM_Misc::Log("We Found The Help Button!", 8);
            // The page is opened while the dialog still stands, since OpenPage passes this window
            // along.
            OpenPage("HelpGamePlay");
            Finish(kHelp);
            return true;
        case IDC_ABOUT:
            OpenPage("AboutOrvalis");
            Finish(kClosed);
            return true;
        case IDC_CLOSE: Finish(kClosed); return true;
        default: return CBmpBackgroundDlg::onCommand(controlId, code, sender);
    }
}

void CMenuDlg::onDestroy() {
    // Covers a dialog that goes without Finish: the caller then reads a plain close, never the
    // open mark.
    if (m_result && *m_result == kOpen) *m_result = kClosed;
    CBmpBackgroundDlg::onDestroy();
}
