/*
 * Turns clicks, selections and typed lines in the lobby into calls on the lobby connection, and
 * shows what that connection reports back through the CLobbyView methods. State changes lead to
 * Redraw, which derives the panel from the current members through GetPanel and sets the controls
 * by it; painting derives the same panel again. Init replaces the connection and connects,
 * ShowRealms then fills the realm box, and OnRealmChange joins the chosen realm. Boxes and
 * connecting can run nested loops in which the screen is destroyed, so the code after them tests a
 * weak copy of m_alive before it touches a member. Work that switches screens or closes the
 * program is queued with Post and runs later from the outer loop.
 */
#include "game/shell/lobby_screen.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/dib.h"
#include "common/log.h"
#include "common/registry.h"
#include "common/resources.h"
#include "common/server_config.h"
#include "common/text_utils.h"
#include "common/web_pages.h"
#include "common/connections_dlg.h"
#include "game/shell/contents_view.h"
#include "game/shell/main_frame.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/app.h"
#include "platform/core/event_loop.h"
#include "platform/core/keys.h"
#include "platform/gfx/text.h"
#include "platform/ui/button.h"
#include "platform/ui/cursors.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/edit.h"
#include "platform/ui/message_box.h"

namespace {

constexpr const char* kSection = "UserInput";
// Sent by Post to this window; onAppMessage answers it by running the queued tasks.
constexpr plat::MsgId kRunPostedTasks = plat::kFirstAppMessage + 0x1B1;
constexpr int kHandCursorId = 222;
constexpr int kChatFontHeight = 15;
// Longest part of a sender line that AddToRTFChat takes as a name for the mute lookup.
constexpr int kMaxSenderName = 49;
constexpr plat::Point kVendorAt{469, 531};
// The realm box is 120 high with its list open; the closed field takes the first 22.
constexpr int kRealmBoxHeight = 120;
constexpr int kRealmFieldHeight = 22;

// The items given an empty rectangle here get their place from kPlaces when OnInitialUpdate
// attaches their pictures, so an item added without a rectangle needs an entry there too.
plat::DialogTemplate LobbyForm() {
    using K = plat::ControlKind;
    using R = plat::Rect;
    plat::DialogTemplate t;
    t.id = CLobbyScreen::IDD;
    t.items = {
        {CLobbyScreen::IDC_REALMS, K::DropDown, R::fromXywh(215, 7, 242, kRealmFieldHeight), 0, ""},
        {CLobbyScreen::IDC_USERLIST, K::ListView, R::fromXywh(9, 84, 445, 264), 0, ""},
        {CLobbyScreen::IDC_CHATDISPLAY, K::RichEdit, {485, 12, 791, 427}, plat::Control::VScroll, ""},
        {CLobbyScreen::IDC_CHATINPUT, K::Edit, R::fromXywh(485, 435, 301, 60), plat::Edit::Multiline, ""},
        {CLobbyScreen::IDC_CHALLENGE, K::Button, R::fromXywh(7, 501, 288, 28), plat::Button::OwnerDraw, "CHALLENGE"},
        {CLobbyScreen::IDC_RETURN, K::Button, {}, 0, "RETURN"},
        {CLobbyScreen::IDC_LOBBYHELP, K::Button, {}, 0, "LOBBYHELP"},
        {CLobbyScreen::IDC_WSPSET, K::Button, {}, 0, "WSPSET"},
        {CLobbyScreen::IDC_WSPCLR, K::Button, {}, 0, "WSPCLR"},
        {CLobbyScreen::IDC_SEND, K::Button, {}, 0, "SEND"},
        {CLobbyScreen::IDC_NEXTREALM, K::Button, {}, plat::Control::Hidden, "NEXTREALM"},
        {CLobbyScreen::IDC_MUTEON, K::Button, {}, 0, "MUTEON"},
        {CLobbyScreen::IDC_MUTEOFF, K::Button, {}, 0, "MUTEOFF"},
    };
    return t;
}

struct ButtonPlace {
    int id;
    plat::Rect rect;
};

// The whisper pair shares one rectangle and the mute pair another: the panel's show flags, applied
// in UpdateControls, decide which button of a pair is seen.
constexpr ButtonPlace kPlaces[] = {
    {CLobbyScreen::IDC_LOBBYHELP, plat::Rect::fromXywh(343, 501, 54, 28)},
    {CLobbyScreen::IDC_RETURN, plat::Rect::fromXywh(403, 501, 54, 28)},
    {CLobbyScreen::IDC_WSPSET, plat::Rect::fromXywh(478, 498, 16, 16)},
    {CLobbyScreen::IDC_WSPCLR, plat::Rect::fromXywh(478, 498, 16, 16)},
    {CLobbyScreen::IDC_MUTEON, plat::Rect::fromXywh(478, 515, 16, 16)},
    {CLobbyScreen::IDC_MUTEOFF, plat::Rect::fromXywh(478, 515, 16, 16)},
    {CLobbyScreen::IDC_SEND, plat::Rect::fromXywh(733, 501, 58, 28)},
    {CLobbyScreen::IDC_NEXTREALM, plat::Rect::fromXywh(733, 470, 54, 28)},
};

struct AdLink {
    plat::Rect rect;
    const char* page;
};

// The position in this table is the link number that AdLinkAt returns and OpenAdLink takes, so
// reordering changes what the numbers mean. The last rectangle starts at kVendorAt, where the
// vendor picture is drawn.
constexpr AdLink kAdLinks[] = {
    {{6, 537, 229, 592}, "BuyCards"},
    {{240, 537, 463, 592}, "TopTen"},
    {{469, 531, 799, 599}, "VendorAd"},
};

// Panel rows: rectangle and how the text is laid out.
constexpr unsigned kCentred = plat::DT_CENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX;
// DT_NOPREFIX is part of each of these layouts because names and billboards are free text: without
// it an ampersand would be taken as an underline mark instead of being drawn.
constexpr unsigned kWrapped = plat::DT_LEFT | plat::DT_WORDBREAK | plat::DT_NOPREFIX;
constexpr unsigned kLeft = plat::DT_LEFT | plat::DT_SINGLELINE | plat::DT_NOPREFIX;
constexpr unsigned kRight = plat::DT_RIGHT | plat::DT_SINGLELINE | plat::DT_NOPREFIX;
// PaintHook picks a rectangle by the row's index in recordRows, so there must not be more rows
// than the six rectangles here.
constexpr plat::Rect kRecordRects[6] = {{10, 405, 62, 426},   {70, 405, 124, 426},  {133, 405, 187, 426},
                                        {196, 405, 251, 426}, {270, 405, 394, 426}, {403, 405, 452, 426}};

// Left and top belong to the rectangle, right and bottom do not: for the link from 6 to 229, x =
// 228 is inside and x = 229 is outside.
bool Inside(const plat::Rect& r, plat::Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Created on first use and not deleted, so it can be set or read whatever the order in which
// static objects are built and destroyed.
CLobbyScreen::DuelLauncher& Launcher() {
    static auto* launcher = new CLobbyScreen::DuelLauncher;
    return *launcher;
}

// A picture that cannot be loaded gives an empty surface, which PaintHook leaves undrawn.
plat::Surface LoadHomePicture(const std::string& path) {
    CDIB dib;
    if (!dib.Load(path)) return {};
    return dib.ToSurface();
}

}  // namespace

// ---- CChatEdit ----

void CChatEdit::Send() {
    const std::string input = text();
    if (input.empty()) return;
    // The text is already copied, so the field can be emptied before the sender runs. Without a
    // sender the line is dropped, but the field is still cleared.
    setText({});
    if (sender) sender(QM_Misc::FilterWords(input));
}

void CChatEdit::onCtlColor(plat::ControlColors& c) {
    c.text = kTextColour;
    c.bkMode = plat::BkMode::Opaque;
    c.bkColor = plat::rgb(0, 0, 0);
    c.brush = plat::rgb(0, 0, 0);
}

// Claims Return for this field, so that the key arrives in onChar and sends the line.
bool CChatEdit::wantsKey(int key) const { return key == plat::key::Return || CTransparentEdit::wantsKey(key); }

// Carriage return and line feed both send. Neither is handed to the base class, which keeps line
// breaks out of this multiline field.
bool CChatEdit::onChar(char32_t ch) {
    if (ch == U'\r' || ch == U'\n') {
        Send();
        return true;
    }
    return CTransparentEdit::onChar(ch);
}

// ---- CLobbyScreen ----

void CLobbyScreen::SetDuelLauncher(DuelLauncher launcher) { Launcher() = std::move(launcher); }

// The deck editor's picture is installed as a function: the dialog is created when the contents
// view calls it, not here.
void CLobbyScreen::InstallConnectionPopups() {
    QM_Misc::InstallBrowserConnectingPicture();
    CContentsView::SetDeckEditorPopup(
        [] { return CConnectionsDlg::ShowSelfDeleting(CConnectionsDlg::kDeckEditor, 3, true, nullptr); });
}

CLobbyScreen::CLobbyScreen()
    : CVelmoraView(IDS_LOBBY_BACKGROUND, LobbyForm(), kNoPanel, true),
      m_connection(std::make_unique<CLobbyConnection>(this)),
      m_panelFont(QM_Misc::GetFontName(), 15, plat::Font::kBold) {
    // Ties the members to the template's items, so that these controls behave as their own classes
    // do, such as the chat input sending on Return. The ids must be present in LobbyForm.
    bindItem(IDC_CHALLENGE, m_challengeButton);
    bindItem(IDC_CHATINPUT, m_chatInput);
    bindItem(IDC_CHATDISPLAY, m_chatDisplay);
    bindItem(IDC_USERLIST, m_userList);
}

// The flag is cleared first: while destruction is still running, code holding a weak copy may find
// the pointer alive and must read false from it.
CLobbyScreen::~CLobbyScreen() {
    *m_alive = false;
    // Destroyed by hand because it is declared before the controls and would otherwise outlive
    // them; a call it makes into this view while closing still finds the user list and chat in
    // place.
    m_connection.reset();
    // Ends a wait cursor this screen began, which would otherwise stay on after the screen is
    // gone.
    if (m_waitShown) plat::endWaitCursor();
}

plat::DropDown* CLobbyScreen::GetRealmBox() const { return item<plat::DropDown>(IDC_REALMS); }

void CLobbyScreen::LoadIcons() {
    // Emptied first so that a second call does not append the same pictures again behind the old
    // ones.
    m_icons.clear();
    for (int id : UserIconIds()) {
        plat::Surface icon = LoadInstalledPicture(ResourceBitmapPath(id));
        if (icon.empty()) {
            QM_Misc::Log("****GLITCH: no user icon " + std::to_string(id), 2);
            // A blank icon holds the place of a missing one. Without it each later picture would
            // move down one index and users would be shown with the wrong icon.
            icon = plat::Surface(kUserIconSize, kUserIconSize);
        }
        m_icons.add(std::move(icon));
    }
    m_userList.setImageList(&m_icons);
}

void CLobbyScreen::OnInitialUpdate() {
    CVelmoraView::OnInitialUpdate();
    LoadIcons();
    for (const ButtonPlace& place : kPlaces) AttachPictureButton(place.id, place.rect);
    if (plat::Window* next = child(IDC_NEXTREALM)) next->hide();
    m_challengeButton.SetFaces(LoadInstalledPicture(ResourceBitmapPath("CHALLENGEU")),
                               LoadInstalledPicture(ResourceBitmapPath("CHALLENGED")),
                               LoadInstalledPicture(ResourceBitmapPath("CHALLENGEX")));
    m_challengeButton.bringToTop();
    m_chatDisplay.SetDefaultFormat(kChatFontHeight, 0, kChatBackground);
    if (plat::DropDown* realms = GetRealmBox())
        realms->setVisibleLines((kRealmBoxHeight - kRealmFieldHeight - 2) / std::max(1, realms->font().metrics().height));

    // The clamp keeps the number to the two digits the file name has room for: 7 gives
    // vendad0007.bmp, and a stored 250 is read as 99.
    const int vendor = std::clamp(QM_Misc::GetProfileInt(kSection, "VendorNum", 0), 0, 99);
    char vendorPath[64];
    std::snprintf(vendorPath, sizeof vendorPath, "bin\\bitmaps\\intrface\\vendad00%.2d.bmp", vendor);
    m_vendor = LoadHomePicture(vendorPath);
    // The hot spot comes from the cursor's entry and the image from its picture file. If either is
    // missing, or no cursor can be made of them, m_hand stays null and the standard hand is used.
    if (const ResourceCursor* hand = FindResourceCursor(kHandCursorId)) {
        const plat::Surface picture = LoadInstalledPicture(ResourceCursorPath(kHandCursorId));
        if (!picture.empty()) m_hand = plat::cursorFromPicture(picture, {hand->hotX, hand->hotY}, plat::rgb(255, 0, 255));
    }
    if (!m_hand) m_hand = plat::standardCursor(plat::Cursor::Shape::Hand);

    m_userList.onSelectionChanged = [this] { OnSelectionChanged(); };
    // The billboard text is copied at the click, so it does not follow later changes of the user's
    // entry. RemoveUser and OnRealmChange clear it when its user may be gone.
    m_userList.onUserClicked = [this](const CRealmUser& user) {
        m_selectedBillboard = user.info;
        Redraw();
    };
    // Reads m_connection at the time of sending, so it uses the connection Init made last and does
    // nothing once onDestroy has released it.
    m_chatInput.sender = [this](const std::string& text) {
        if (m_connection) m_connection->SendChat(text);
    };
    // The document gets a function that connects through Init. It captures this screen, so
    // onDestroy has to withdraw it.
    if (CVelmoraDoc* doc = GetSwitchableView().GetDocument()) {
        m_localUser = CRealmUser(doc->GetLoginName());
        m_localUser.info = doc->GetBillboard();
        m_userList.LoadMutes(doc->GetLoginName());
        doc->SetLobbyConnector([this] { return Init() != 0; });
    }
    Redraw();
}

int CLobbyScreen::Init() {
    CVelmoraDoc* doc = GetSwitchableView().GetDocument();
    if (!doc) {
        QM_Misc::Log("Can't get document in CLobbyView::Init", 0);
        return 0;
    }
    // After a login under another name the local user starts anew and that name's mutes are
    // loaded. With the same name the user object is kept and only the billboard is refreshed.
    if (m_localUser.name != doc->GetLoginName()) {
        m_localUser = CRealmUser(doc->GetLoginName());
        m_userList.LoadMutes(doc->GetLoginName());
    }
    m_localUser.info = doc->GetBillboard();
    // A new connection for each attempt; the assignment destroys the previous one, and the users
    // it had listed are removed as well.
    m_connection = std::make_unique<CLobbyConnection>(this);
    m_userList.RemoveAllUsers();

    auto wait = std::make_unique<CConnectionsDlg>(CConnectionsDlg::kLobby, false);
    plat::Window* parent = CVelmoraApp::Get() ? CVelmoraApp::Get()->GetActiveWindow() : nullptr;
    // The document takes over the picture only if it could be shown; otherwise it is released at
    // the end of this function and connecting goes on without it.
    if (wait->Show(0, false, parent)) doc->ShowWaitDialog(std::move(wait), parent);
    const std::weak_ptr<bool> alive = m_alive;
    const bool connected = m_connection->Connect();
    // The first test covers a screen already freed, the second one whose destructor has begun.
    // Their order matters, since lock() on an expired pointer gives null. Nothing of this object
    // may be used before this point.
    if (alive.expired() || !*alive.lock()) return 0;
    m_connectResult = connected ? 1 : 0;
    doc->HideWaitDialog();
    Redraw();
    return m_connectResult;
}

// Leaving is never refused: the result is true on each path, and CanLeave passes it on.
bool CLobbyScreen::OnLeave() {
    KillLaunchTimer();
    if (m_connection) {
        m_connection->Close();
        // The same state GetPanel assumes when there is no connection. As it is not kIdle,
        // OnChallenge does nothing until a connection is ready again.
        m_connection->SetState(CLobbyConnection::kConnecting);
    }
    m_userList.RemoveAllUsers();
    // "Connecting..." is not waited for once the screen is left.
    m_panelWait = false;
    // Applies the two wishes together, so m_panelWait has to be cleared before this call or the
    // wait cursor would stay on.
    SetWaitCursor(false);
    return true;
}

void CLobbyScreen::onDestroy() {
    KillLaunchTimer();
    // From here on m_connection can be null while the object still exists, which is why methods
    // reached through events test it first.
    m_connection.reset();
    m_userList.RemoveAllUsers();
    if (CVelmoraDoc* doc = GetSwitchableView().GetDocument()) doc->SetLobbyConnector({});
    CVelmoraView::onDestroy();
}

void CLobbyScreen::ShowRealms(const std::vector<RealmEntry>& realms, int selected) {
    plat::DropDown* box = GetRealmBox();
    m_realmNames.clear();
    if (box) box->resetContent();
    for (const RealmEntry& realm : realms) {
        if (box) {
            const int index = box->addString(realm.description);
            // The item data is the realm's place in m_realmNames, read before the name is
            // appended: the third realm gets 2. The name is thus found by data and not by the row
            // the box gave the item.
            box->setItemData(index, m_realmNames.size());
        }
        m_realmNames.push_back(realm.name);
    }
    if (box) box->setCurSel(selected);
    // Joins the selected realm at once. With an empty list no index can be valid, so this ends in
    // the kNoRealms message and the return to the contents screen.
    OnRealmChange();
}

void CLobbyScreen::OnRealmChange() {
    plat::DropDown* box = GetRealmBox();
    const int index = box ? box->curSel() : -1;
    // Without a selection the data is set to the number of names, which the range test below
    // rejects: with 3 realms, 3 < 3 is false and no realm is looked up.
    const std::uintptr_t data = index >= 0 ? box->itemData(index) : m_realmNames.size();
    CRealm* realm = m_connection && data < m_realmNames.size() ? m_connection->FindRealm(m_realmNames[data]) : nullptr;
    plat::Window* main = plat::App::instance() ? plat::App::instance()->mainWindow() : nullptr;
    const std::string product = QM_Misc::GetProductName();
    if (realm) {
        QM_Misc::WriteProfileString(kSection, "LastRealm", realm->description);
        if (main) main->setText(product + ": " + realm->description + " (as " + m_localUser.name + ")");
        m_connection->JoinRealmNamed(realm->name);
    } else {
        if (main) main->setText(product);
        const std::weak_ptr<bool> alive = m_alive;
        ShowMessage(kNoRealms, "");
        // The box ran its own loop, so the screen may be gone. ReturnToContents only queues the
        // switch, so the lines after it still run on a live screen.
        if (alive.expired() || !*alive.lock()) return;
        ReturnToContents();
    }
    // The billboard belonged to a user of the realm shown before.
    m_selectedBillboard.clear();
    Redraw();
}

// Collects the state and leaves all wording and flags to BuildUserPanel. It changes nothing, so
// Redraw and PaintHook can both call it and agree as long as the members stay the same.
UserPanelTexts CLobbyScreen::GetPanel() const {
    UserPanelInput in;
    in.playerName = m_localUser.name;
    const CRealm* realm = m_connection ? m_connection->GetCurrentRealm() : nullptr;
    if (realm) in.realmDescription = realm->description;
    // A realm that is current but not yet joined still gives its description, while this flag
    // stays false.
    in.realmJoined = realm && realm->joined;
    in.state = m_connection ? m_connection->GetState() : CLobbyConnection::kConnecting;
    if (m_connection) in.partner = m_connection->GetPartner();
    in.selected = m_userList.GetSelectedUser();
    in.selectedMuted = m_selectedMuted;
    in.whisperMode = m_whisperMode;
    in.billboard = m_selectedBillboard;
    return BuildUserPanel(in);
}

void CLobbyScreen::Redraw() {
    // The connection may report before the window is created or after it is destroyed; there are
    // no controls to update then.
    if (!exists()) return;
    // Reaching kIdle ends the waiting, so the connection picture is taken down here as well as in
    // Init.
    if (m_connection && m_connection->GetState() == CLobbyConnection::kIdle)
        if (CVelmoraDoc* doc = GetSwitchableView().GetDocument()) doc->HideWaitDialog();
    UpdateControls(GetPanel());
    invalidate(false);
}

void CLobbyScreen::UpdateControls(const UserPanelTexts& panel) {
    auto showItem = [this](int id, bool show) {
        if (plat::Window* w = child(id)) show ? w->show() : w->hide();
    };
    showItem(IDC_WSPSET, panel.showWhisperSet);
    showItem(IDC_WSPCLR, panel.showWhisperClear);
    showItem(IDC_MUTEON, panel.showMuteOn);
    showItem(IDC_MUTEOFF, panel.showMuteOff);
    m_challengeButton.enable(panel.challengeEnabled);
    // A closed panel locks typing, sending and the choice of realm together; FocusChatInput then
    // fails because the input is disabled.
    for (int id : {IDC_CHATINPUT, IDC_SEND, IDC_REALMS})
        if (plat::Window* w = child(id)) w->enable(!panel.closed);
    // While the caption is empty the button keeps the name it had. Otherwise the name is that of
    // the selected user, or empty when none is selected.
    if (!panel.challengeCaption.empty()) {
        const CRealmUser* selected = m_userList.GetSelectedUser();
        m_challengeButton.SetName(selected ? selected->name : std::string());
    }
    // A screen not on view (connecting behind the contents screen) keeps the cursor as it is.
    m_panelWait = panel.waitCursor && isVisible();
    // Hands back the connection's own wish unchanged; the call is made so that the new m_panelWait
    // takes effect.
    SetWaitCursor(m_waitCursor);
}

void CLobbyScreen::PaintHook(plat::Dc& dc) {
    // The base paints first, so that the vendor picture and the texts lie over the background.
    CVelmoraView::PaintHook(dc);
    if (!m_vendor.empty()) dc.blit(kVendorAt.x, kVendorAt.y, m_vendor);
    const UserPanelTexts panel = GetPanel();
    // Paired with the restore at the end, so that the mode, colour and font set here do not carry
    // over into later painting.
    dc.save();
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(kPanelTextColour);
    dc.setFont(&m_panelFont);
    plat::drawText(dc, panel.playerRow, plat::Rect{8, 9, 211, 27}, kRight);
    for (std::size_t i = 0; i < panel.recordRows.size(); ++i)
        plat::drawText(dc, panel.recordRows[i], kRecordRects[i], kCentred);
    plat::drawText(dc, panel.titleRow, plat::Rect{10, 358, 292, 378}, kCentred);
    if (panel.whisperPossible) {
        plat::drawText(dc, panel.whisperRow, plat::Rect{503, 498, 730, 520}, kLeft);
        plat::drawText(dc, panel.muteRow, plat::Rect{503, 515, 730, 537}, kLeft);
    }
    plat::drawText(dc, panel.status, plat::Rect{15, 38, 448, 75}, kWrapped);
    plat::drawText(dc, panel.realmRow, plat::Rect{220, 9, 440, 26}, kWrapped);
    plat::drawText(dc, panel.billboardRow, plat::Rect{15, 439, 447, 495}, kWrapped);
    dc.restore();
}

void CLobbyScreen::ctlColor(plat::Control& child, plat::ControlColors& colors) {
    CVelmoraView::ctlColor(child, colors);
    // Applied after the base, so these colours replace its choice, and only for controls whose
    // class name is exactly Edit.
    if (std::string_view(child.className()) == "Edit") {
        colors.text = plat::rgb(255, 255, 255);
        colors.bkColor = plat::rgb(0, 0, 0);
        colors.brush = plat::rgb(0, 0, 0);
    }
}

bool CLobbyScreen::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (code == plat::bn::Clicked) {
        switch (controlId) {
            case IDC_CHALLENGE: OnChallenge(); return true;
            case IDC_RETURN: ReturnToContents(); return true;
            case IDC_LOBBYHELP:
                // Typing goes on into the chat, also while the page's picture is up.
                FocusChatInput();
                QM_Misc::OpenHelpPageOrSay("HelpVelmora", true);
                return true;
            case IDC_WSPSET: SetWhisperMode(true); return true;
            case IDC_WSPCLR: SetWhisperMode(false); return true;
            case IDC_SEND:
                m_chatInput.Send();
                // The click moved the keyboard to the button; it goes back to the input so that
                // the next line can be typed straight away.
                focusItem(m_chatInput);
                return true;
            case IDC_NEXTREALM: OnRealmChange(); return true;
            case IDC_MUTEON: OnMute(true); return true;
            case IDC_MUTEOFF: OnMute(false); return true;
            default: break;
        }
    }
    if (controlId == IDC_REALMS && code == plat::cbn::SelChange) {
        OnRealmChange();
        return true;
    }
    if (controlId == IDC_USERLIST && (code == plat::lvn::DblClk || code == plat::lvn::ItemChanged)) {
        // The list's selection is brought up to date before anything reads it, so a double click
        // challenges the user that was just clicked.
        m_userList.SyncSelection();
        if (code == plat::lvn::DblClk) OnChallenge();
        return true;
    }
    return CVelmoraView::onCommand(controlId, code, sender);
}

void CLobbyScreen::OnSelectionChanged() {
    const CRealmUser* selected = m_userList.GetSelectedUser();
    // The mute state is looked up only when the tracker reports a change. A toggle on the same
    // user does not pass here, so OnMute sets the flag itself.
    if (m_lastSelected.Update(selected)) m_selectedMuted = selected && m_userList.IsMuted(selected->name);
    Redraw();
}

void CLobbyScreen::SetWhisperMode(bool on) {
    m_whisperMode = on;
    Redraw();
}

void CLobbyScreen::OnMute(bool on) {
    const CRealmUser* selected = m_userList.GetSelectedUser();
    if (!selected) return;
    const std::string nick = selected->name;
    if (on)
        m_userList.AddMute(nick);
    else
        m_userList.RemoveMute(nick);
    // Read back from the list instead of taken from the argument, so the panel shows what the list
    // really holds.
    m_selectedMuted = m_userList.IsMuted(nick);
    Redraw();
}

void CLobbyScreen::OnChallenge() {
    if (!m_connection || m_connection->GetState() != CLobbyConnection::kIdle) return;
    // Set before any box opens: a second click or double click during the box fails the kIdle test
    // above and cannot start another challenge.
    m_connection->SetState(CLobbyConnection::kChallenging);
    const CRealmUser* selected = m_userList.GetSelectedUser();
    bool sent = false;
    // Each box runs its own loop: the program may close under it, and the screen with it.
    const std::weak_ptr<bool> alive = m_alive;
    if (!selected) {
        ShowMessage(kNoOpponent, "");
    } else if (SameNick(selected->name, m_localUser.name)) {
        // Challenging oneself does nothing.
    } else if (!m_connection->GetCurrentRealm()) {
        ShowMessage(kNoRealm, "");
    } else {
        const std::string nick = selected->name;
        // The panel names the one asked about while the question is open.
        m_connection->SetPartner(nick);
        const int answer = AppMessageBox("Do you wish to challenge " + nick + "?", plat::mb::YesNo);
        if (alive.expired() || !*alive.lock() || !m_connection) return;
        // Messages handled while the box was open may have changed the state, for instance through
        // a challenge from someone else. A Yes counts only if this challenge is still the current
        // one.
        if (answer == plat::id::Yes && m_connection->GetState() == CLobbyConnection::kChallenging)
            sent = m_connection->Challenge(nick);
    }
    // Needed again for the branches that only showed a message, since those boxes run a loop too.
    if (alive.expired() || !*alive.lock() || !m_connection) return;
    if (sent) {
        Redraw();
    } else if (m_connection->GetState() == CLobbyConnection::kChallenging) {
        m_connection->SetPartner({});
        m_connection->SetState(CLobbyConnection::kIdle);
    }
}

void CLobbyScreen::OnChallengeReceived() {
    // The question runs its own loop: never inside the socket's receive handler.
    Post([this] { AskChallengeQuestion(); });
}

void CLobbyScreen::AskChallengeQuestion() {
    // The task runs some time after it was posted, so the challenge may have been withdrawn by
    // then; m_questionOpen keeps a second question from opening over the first.
    if (!m_connection || m_questionOpen || m_connection->GetState() != CLobbyConnection::kAnswering) return;
    const std::string partner = m_connection->GetPartner();
    const CRealm* realm = m_connection->GetCurrentRealm();
    std::string note;
    // Added only when the local user and the realm are ranked and the partner is not.
    if (m_localUser.record.IsRanked() && realm && realm->ranked && !m_connection->IsPartnerRanked())
        note = "\n\nPlaying " + partner + " will not affect your rank.";
    m_questionOpen = true;
    m_questionClosed = false;
    // The count of running loops before the box opens is the index the box will have: with one
    // dialog already open it is 1, and the question becomes entry 1.
    m_questionLevel = plat::modalWindows().size();  // the question's loop is the next one
    const std::weak_ptr<bool> alive = m_alive;
    int answer = AppMessageBox("You have been challenged by " + partner + ". Do you accept the challenge?" + note,
                               plat::mb::YesNo);
    if (alive.expired() || !*alive.lock()) return;
    m_questionOpen = false;
    // A close from outside overrides whatever the box returned, so no reply is sent for it.
    if (m_questionClosed) answer = kQuestionClosed;
    if (!m_connection || answer == kQuestionClosed) return;
    // The exchange may have moved on while the question was open.
    if (m_connection->GetState() != CLobbyConnection::kAnswering || !SameNick(partner, m_connection->GetPartner()))
        return;
    // Anything other than Yes is sent as a refusal.
    m_connection->Respond(answer == plat::id::Yes, partner);
}

void CLobbyScreen::CloseChallengeQuestion() {
    if (!m_questionOpen) return;
    // Set before the dialog is looked for, so that the answer is dropped even if the question is
    // not found among the running loops.
    m_questionClosed = true;
    // The question itself, also when a box opened over it meanwhile: that one is answered first.
    const std::vector<plat::Window*> open = plat::modalWindows();
    if (m_questionLevel < open.size())
        if (auto* question = dynamic_cast<plat::Dialog*>(open[m_questionLevel])) question->endDialog(kQuestionClosed);
}

void CLobbyScreen::ReturnToContents() { SwitchToScreen(kContentsScreen); }

// Returns only after the box is answered, so a caller that uses members afterwards has to test
// m_alive first.
void CLobbyScreen::ShowMessage(const std::string& text, const std::string& caption) {
    plat::messageBox(nullptr, text, caption, plat::mb::Ok);
}

// The cursor is shown while the connection or the panel asks for it. Begin and end are called only
// on a change, which keeps them paired however often Redraw comes here: if the connection stops
// asking while the panel still does, nothing is called.
void CLobbyScreen::SetWaitCursor(bool on) {
    m_waitCursor = on;
    const bool want = m_waitCursor || m_panelWait;
    if (want == m_waitShown) return;
    m_waitShown = want;
    want ? plat::beginWaitCursor() : plat::endWaitCursor();
}

// Zero and negative delays become 1 ms; a negative value cast to unsigned would otherwise turn
// into a very long wait.
void CLobbyScreen::SetLaunchTimer(int ms) { setTimer(kLaunchTimer, static_cast<unsigned>(std::max(ms, 1))); }

void CLobbyScreen::KillLaunchTimer() {
    // The connection may call this when the window is already gone, and then there is no timer to
    // stop.
    if (exists()) killTimer(kLaunchTimer);
}

void CLobbyScreen::onTimer(std::uintptr_t id) {
    if (id == kLaunchTimer && m_connection) {
        m_connection->LobbyLaunchTimeout();
        return;
    }
    CVelmoraView::onTimer(id);
}

void CLobbyScreen::PlayBell() {
    // The sound is loaded at the first bell and kept for later ones. A failed load is logged and
    // tried again at the next bell.
    if (!m_bell.IsLoaded() && !m_bell.Load("WAV_BELL", 1)) {
        QM_Misc::Log("No bell: the sound cannot be played", 5);
        return;
    }
    m_bell.Play(0, 0);
}

void CLobbyScreen::BringToTop() {
    plat::Window* main = plat::App::instance() ? plat::App::instance()->mainWindow() : nullptr;
    if (!main) return;
    // Raising a minimised window would leave it minimised, so it is restored first.
    if (main->isMinimized()) main->restore();
    main->bringToTop();
}

void CLobbyScreen::CloseMainWindow() {
    // The leading colons select the free function, as this method has the same name. Posting it
    // lets the calling code finish before the program closes.
    Post([] { ::CloseMainWindow(); });
}

void CLobbyScreen::SwitchToScreen(int screen) {
    // Captures the screen number and not this object, because the switch may destroy the lobby
    // while the task is still running.
    Post([screen] {
        CVelmoraApp* app = CVelmoraApp::Get();
        if (!app) return;
        app->SwitchToView(screen, true);
        // The index tells whether the switch took place: if the duel screen did not become
        // current, the contents screen is opened instead.
        if (screen == kDuelScreen && app->GetCurrentIndex() != kDuelScreen) {
            // No duel window: the lobby's connection is closed, so back to the contents.
            QM_Misc::Log("The duel window could not be opened", 1);
            app->SwitchToView(kContentsScreen, true);
        }
    });
}

void CLobbyScreen::Post(std::function<void()> task) {
    m_posted.push_back(std::move(task));
    // From the main loop: a task may switch the screen or end the program, never under lobby
    // code that waits on a box or a connection.
    if (m_posted.size() == 1 && exists()) plat::postOuterMessage(this, kRunPostedTasks);
}

plat::LResult CLobbyScreen::onAppMessage(plat::MsgId id, plat::WParam w, plat::LParam l) {
    if (id == kRunPostedTasks) {
        RunPosted();
        return 0;
    }
    return CVelmoraView::onAppMessage(id, w, l);
}

// One message serves the whole queue, including tasks added while it runs. Such a task may send a
// further message, which then finds the queue empty and does nothing.
void CLobbyScreen::RunPosted() {
    const std::weak_ptr<bool> alive = m_alive;
    while (!m_posted.empty()) {
        // Moved out and removed before it runs: the task may post others or destroy the screen,
        // and the queue with it, while its own code is still in use.
        std::function<void()> task = std::move(m_posted.front());
        m_posted.pop_front();
        task();
        if (alive.expired() || !*alive.lock()) return;
    }
}

std::string CLobbyScreen::GetSelectedUser() const {
    const CRealmUser* selected = m_userList.GetSelectedUser();
    return selected ? selected->name : std::string();
}

void CLobbyScreen::ClearUsers() {
    m_userList.RemoveAllUsers();
    // Emptying the list also ends the selection, so the mute flag and the panel are brought into
    // line.
    OnSelectionChanged();
}

void CLobbyScreen::AddUser(const CRealmUser& user) {
    m_userList.AddUser(&user);
    OnSelectionChanged();
}

void CLobbyScreen::RemoveUser(const std::string& nick) {
    // Tested before the removal, because afterwards the list can no longer tell that the leaving
    // user was the selected one.
    if (const CRealmUser* selected = m_userList.GetSelectedUser(); selected && SameNick(selected->name, nick))
        m_selectedBillboard.clear();
    m_userList.RemoveUser(nick);
    OnSelectionChanged();
}

void CLobbyScreen::AddChat(const std::string& senderLine, const std::string& textLine, bool complete, int icon) {
    const int colour = icon >= 0 ? IconIndex(icon) : -1;
    // The sender line has to come first: it decides whether the text line after it is muted.
    AddToRTFChat(senderLine, true, colour);
    // An action line is complete in itself: no empty text line after it.
    if (!complete) AddToRTFChat(textLine, false, colour);
}

void CLobbyScreen::AddToRTFChat(const std::string& text, bool senderLine, int colourIndex) {
    if (senderLine) {
        // The search stops at the first colon or space, whichever comes first: "Ann: hello" and
        // "Ann waves" both give "Ann". With neither in the line, at most 49 characters are taken.
        const std::string name = text.substr(0, std::min(text.find_first_of(": "), std::size_t{kMaxSenderName}));
        // Kept in a member because the text line arrives in a separate call and carries no name;
        // it shares the fate of its sender line.
        m_lineMuted = m_userList.IsMuted(name);
    }
    if (m_lineMuted) return;
    if (!m_chatDisplay.exists()) {
        QM_Misc::Log("CHATAGENT: Tried to call AddToRTFChat with invalid rtf HWND", 2);
        return;
    }
    // Other players' text goes in as plain text, never as formatting.
    plat::CharFormat format = m_chatDisplay.defaultFormat();
    const ChatRgb colour = ChatColour(colourIndex);
    format.color = plat::rgb(colour.r, colour.g, colour.b);
    format.bold = senderLine;
    // Only the text line adds a line break, so it continues behind the bold sender on the same
    // line.
    m_chatDisplay.appendText(senderLine ? text : text + "\r\n", format);
    m_chatDisplay.scrollToEnd();
}

// Null stands for no login name, so callers have to test the result.
CRealmUser* CLobbyScreen::GetLocalUser() { return m_localUser.name.empty() ? nullptr : &m_localUser; }

std::string CLobbyScreen::GetPassword() {
    const CVelmoraDoc* doc = GetSwitchableView().GetDocument();
    return doc ? doc->GetPassword() : std::string();
}

bool CLobbyScreen::SetupNetworkGame(const std::string& opponent, int edge, const std::string& channel, int ranked,
                                    const std::string& host, int port) {
    CVelmoraDoc* doc = GetSwitchableView().GetDocument();
    return doc && doc->SetupNetworkGame(opponent, edge, channel, ranked, host, port);
}

bool CLobbyScreen::StartNetworkGame() {
    CVelmoraDoc* doc = GetSwitchableView().GetDocument();
    if (!doc) return false;
    QM_Misc::Log("Duel with " + doc->GetOpponent() + " on " + doc->GetGameServer().host + ":" +
                     std::to_string(doc->GetGameServer().port) + " " + doc->GetChannel() +
                     ", edge = " + std::to_string(doc->GetEdge()) + ", ranked = " + std::to_string(doc->GetRanked()),
                 4);
    const DuelLauncher& launch = Launcher();
    // An empty launcher counts as success, so the switch to the duel screen can go ahead without
    // one.
    return !launch || launch(*doc);
}

int CLobbyScreen::AdLinkAt(plat::Point p) {
    for (std::size_t i = 0; i < std::size(kAdLinks); ++i)
        if (Inside(kAdLinks[i].rect, p)) return static_cast<int>(i);
    return -1;
}

void CLobbyScreen::onMouseMove(plat::Point p, unsigned keys) {
    setCursor(AdLinkAt(p) >= 0 ? m_hand : nullptr);
    CVelmoraView::onMouseMove(p, keys);
}

void CLobbyScreen::onLButtonUp(plat::Point p, unsigned keys) {
    CVelmoraView::onLButtonUp(p, keys);
    const int link = AdLinkAt(p);
    if (link >= 0) OpenAdLink(link);
}

bool CLobbyScreen::FocusChatInput() {
    // Fails while the input is hidden or disabled; onSetFocus then leaves the focus to the base
    // class.
    if (!m_chatInput.isVisible() || !m_chatInput.acceptsInput()) return false;
    focusItem(m_chatInput);
    return true;
}

void CLobbyScreen::onSetFocus(plat::WindowHandle previous) {
    if (!FocusChatInput()) CVelmoraView::onSetFocus(previous);
}

void CLobbyScreen::OnReactivated() { FocusChatInput(); }

void CLobbyScreen::OpenAdLink(int link) {
    // Bringing another program's window to the front has no portable form here: the
    // page opens instead.
    const std::string title = QM_Misc::GetProfileString(kSection, "VendorAdTitle", "");
    // The number is used as an index without a test, so callers must pass one that AdLinkAt found,
    // not its -1.
    QM_Misc::OpenHelpPageOrSay(kAdLinks[static_cast<std::size_t>(link)].page, false);
    // Closes the program only if a title is stored and VendorAdQuit is not zero, whichever link
    // was clicked. The close is queued, so this click is handled to its end first.
    if (!title.empty() && QM_Misc::GetProfileInt(kSection, "VendorAdQuit", 0) != 0) CloseMainWindow();
}
