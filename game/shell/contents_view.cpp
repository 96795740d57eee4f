/*
 * Runs the main menu: it places the picture buttons and turns each click into a lobby connection,
 * a program start, a web page or the end of the program. Playing blocks the screen while the
 * document connects, then always switches away, to the lobby or back to the login. Starting the
 * deck editor leaves the screen where it is and hands the player's name and password to the new
 * process. The popup and program path used for that are process-wide settings, which can be
 * installed before a contents screen exists.
 */
#include "game/shell/contents_view.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/directories.h"
#include "common/log.h"
#include "common/misc_utils.h"
#include "common/resources.h"
#include "common/server_config.h"
#include "common/web_pages.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/window.h"
#include "platform/sys/process.h"
#include "platform/sys/secrets.h"
#include "platform/ui/button.h"

namespace {

// The buttons have no rectangles here; OnInitialUpdate places them from kPlaces. Their texts also
// serve as the base names of their pictures, so changing a text changes which bitmaps are looked
// up.
plat::DialogTemplate ContentsForm() {
    plat::DialogTemplate t;
    t.id = CContentsView::IDD;
    t.items = {
        {CContentsView::IDC_BUILDDECK, plat::ControlKind::Button, {}, 0, "BUILDDECK"},
        {CContentsView::IDC_DUEL, plat::ControlKind::Button, {}, 0, "DUEL"},
        {CContentsView::IDC_BUYCARDS, plat::ControlKind::Button, {}, 0, "BUYCARDS"},
        {CContentsView::IDC_EDITACCT, plat::ControlKind::Button, {}, 0, "EDITACCT"},
        {CContentsView::IDC_TOPTEN, plat::ControlKind::Button, {}, 0, "TOPTEN"},
        {CContentsView::IDC_CONTENTSHELP, plat::ControlKind::Button, {}, 0, "CONTENTSHELP"},
        {CContentsView::IDC_CONTENTSEXIT, plat::ControlKind::Button, {}, 0, "CONTENTSEXIT"},
    };
    return t;
}

struct ButtonPlace {
    int id;
    plat::Rect rect;
};

// All buttons lie over the side panel, which starts at x = 577 when 223 wide. The wider ones end
// at 612 + 188 = 800, flush with the right edge of the view.
constexpr ButtonPlace kPlaces[] = {
    {CContentsView::IDC_BUILDDECK, plat::Rect::fromXywh(612, 35, 162, 52)},
    {CContentsView::IDC_DUEL, plat::Rect::fromXywh(612, 115, 188, 52)},
    {CContentsView::IDC_BUYCARDS, plat::Rect::fromXywh(612, 194, 188, 52)},
    {CContentsView::IDC_EDITACCT, plat::Rect::fromXywh(612, 274, 188, 52)},
    {CContentsView::IDC_TOPTEN, plat::Rect::fromXywh(612, 353, 188, 52)},
    {CContentsView::IDC_CONTENTSHELP, plat::Rect::fromXywh(612, 433, 188, 52)},
    {CContentsView::IDC_CONTENTSEXIT, plat::Rect::fromXywh(612, 512, 162, 52)},
};

bool g_busy = false;

// The object is allocated on first use and never deleted, so it can be used during static
// initialisation and no destructor runs at exit while something may still call it.
CContentsView::StartPopup& Popup() {
    static auto* popup = new CContentsView::StartPopup;
    return *popup;
}

std::string& ProgramOverride() {
    static auto* path = new std::string;
    return *path;
}

}  // namespace

void CContentsView::SetDeckEditorPopup(StartPopup popup) { Popup() = std::move(popup); }
void CContentsView::SetDeckEditorProgram(std::string path) { ProgramOverride() = std::move(path); }

std::string CContentsView::DeckEditorProgram() {
    if (!ProgramOverride().empty()) return ProgramOverride();
    return QM_Misc::ProgramDirectory() + "cardwright";
}

bool CContentsView::IsBusy() { return g_busy; }

CContentsView::CContentsView() : CVelmoraView(IDS_BACKGROUND, ContentsForm(), IDS_PANEL, false) {}

void CContentsView::OnInitialUpdate() {
    // The base call comes first, so the view has its final size and pictures before the buttons
    // are placed and raised.
    CVelmoraView::OnInitialUpdate();
    for (const ButtonPlace& place : kPlaces) AttachPictureButton(place.id, place.rect);
}

void CContentsView::OnPlay() {
    // Disabling the window below stops clicks, but Return reaches OnPlay through OnEnter without a
    // button, so the flag is what turns away a second call made during the connection.
    if (g_busy) return;
    CVelmoraApp* app = CVelmoraApp::Get();
    CVelmoraDoc* doc = GetSwitchableView().GetDocument();
    if (!app || !doc) return;
    g_busy = true;
    enable(false);
    m_connecting = true;
    const bool connected = doc->InitLobby();
    // This must be cleared before the switch, because CanLeave answers false as long as it is set.
    m_connecting = false;
    // The switch releases this screen; its window goes only when the posted destruction
    // arrives, after this handler.
    app->SwitchToView(connected ? kLobbyScreen : kLoginScreen, true);
    enable(true);
    g_busy = false;
}

void CContentsView::OnLaunchDeckEditor() {
    CVelmoraDoc* doc = GetSwitchableView().GetDocument();
    // Without a document the name stays empty, which also keeps the code below from using the null
    // pointer. The editor is then started with neither a name nor a password.
    const std::string name = doc ? doc->GetLoginName() : std::string();
    std::vector<std::string> argv{DeckEditorProgram()};
    plat::SpawnOptions options;
    if (!name.empty()) {
        argv.push_back(name);
        // The password goes on the inherited pipe, never on the command line.
        if (!doc->GetPassword().empty()) options.secret = doc->GetPassword();
    }

    // The popup may be closed by a click while messages are pumped; only its handle is
    // kept, and the window is destroyed only when it still exists.
    plat::WindowHandle popup = 0;
    // With no popup installed the function object tests false, the handle stays 0, and the start
    // goes on without a picture.
    if (const StartPopup& show = Popup()) popup = show();
    if (plat::Window* w = plat::Window::fromHandle(popup)) {
        // The popup gets its chance to paint here, since no messages are pumped again before the
        // start call returns.
        w->invalidate();
        QM_Misc::PumpMessages();
    }

    QM_Misc::Log("Launching the deck editor for " + name, 4);
    std::string error;
    const bool started = plat::startDetached(argv, options, &error);
    // The copy made for the new process is wiped whether or not the start worked; the document
    // keeps its own password for the lobby.
    if (options.secret) plat::wipeSecret(*options.secret);
    if (plat::Window* w = plat::Window::fromHandle(popup)) w->destroy();

    if (!started) {
        QM_Misc::Log("Couldn't launch the deck editor: " + error, 2);
        AppMessageBox("Couldn't launch Cardwright. Possibly a file is corrupt or missing. Please reinstall " +
                      QM_Misc::GetProductName());
    }
}

void CContentsView::OpenServerPage(const char* page) {
    QM_Misc::OpenHelpPageOrSay(page, false);
}

void CContentsView::OnBuyCards() { OpenServerPage("BuyCards"); }
void CContentsView::OnEditAccount() { OpenServerPage("EditAccount"); }
void CContentsView::OnTopTen() { OpenServerPage("TopTen"); }
void CContentsView::OnContentsHelp() { OpenServerPage("HelpContents"); }

bool CContentsView::onCommand(int controlId, int code, plat::WindowHandle sender) {
    // Notifications other than a click, and ids not listed here, go on to the base class; true
    // tells the caller that the command was dealt with.
    if (code == plat::bn::Clicked) {
        switch (controlId) {
            case IDC_DUEL: OnPlay(); return true;
            case IDC_BUILDDECK: OnLaunchDeckEditor(); return true;
            case IDC_BUYCARDS: OnBuyCards(); return true;
            case IDC_EDITACCT: OnEditAccount(); return true;
            case IDC_TOPTEN: OnTopTen(); return true;
            case IDC_CONTENTSHELP: OnContentsHelp(); return true;
            case IDC_CONTENTSEXIT: CloseMainWindow(); return true;
            default: break;
        }
    }
    return CVelmoraView::onCommand(controlId, code, sender);
}
