#pragma once
// The lobby screen, screen 3: the realm box, the users of the joined realm, the chat, a
// panel about the selected user and the player's own state, the challenge button, the
// whisper and mute toggles, and the advertising links. It owns the lobby connection and
// is the view that connection reports to.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/sound.h"
#include "common/transparent_controls.h"
#include "game/lobby/challenge_button.h"
#include "game/lobby/lobby_connection.h"
#include "game/lobby/user_list_ctrl.h"
#include "game/lobby/user_panel.h"
#include "game/shell/background_view.h"
#include "platform/core/cursor.h"
#include "platform/gfx/font.h"
#include "platform/ui/list_view.h"

namespace plat {
class DropDown;
}

// The chat input: Return sends its text, typed in gold on black.
class CChatEdit : public CTransparentEdit {
public:
    static constexpr plat::ColorRef kTextColour = plat::rgb(255, 215, 50);
    // Empties the input and sends its text, filtered; nothing for an empty text.
    void Send();
    std::function<void(const std::string&)> sender;
    bool wantsKey(int key) const override;

protected:
    bool onChar(char32_t ch) override;
    void onCtlColor(plat::ControlColors& c) override;
};

class CLobbyScreen : public CVelmoraView, public CLobbyView {
public:
    static constexpr int IDD = 140;
    static constexpr int IDC_CHALLENGE = 121;
    static constexpr int IDC_RETURN = 122;
    static constexpr int IDC_LOBBYHELP = 123;
    static constexpr int IDC_WSPSET = 124;
    static constexpr int IDC_WSPCLR = 125;
    static constexpr int IDC_SEND = 126;
    static constexpr int IDC_NEXTREALM = 127;
    static constexpr int IDC_MUTEON = 128;
    static constexpr int IDC_MUTEOFF = 129;
    static constexpr int IDC_USERLIST = 1001;
    static constexpr int IDC_CHATINPUT = 1003;
    static constexpr int IDC_REALMS = 1013;
    static constexpr int IDC_CHATDISPLAY = 1165;
    static constexpr int kLaunchTimer = 333;
    static constexpr plat::ColorRef kPanelTextColour = plat::rgb(40, 40, 0);
    static constexpr plat::ColorRef kChatBackground = plat::rgb(206, 156, 33);
    // The answer given to a challenge question that was closed from outside.
    static constexpr int kQuestionClosed = 3;

    static constexpr const char* kNoRealms = "Can't connect to Realms. Please try again later.";
    static constexpr const char* kNoOpponent = "You must first select an opponent";
    static constexpr const char* kNoRealm = "Connection problem, please wait a moment";

    // The duel window's start for a network game: called with the document holding the
    // duel's details (opponent, edge, channel, ranked, game server) just before the switch
    // to screen 4; false refuses the duel. None installed: the switch alone.
    using DuelLauncher = std::function<bool(CVelmoraDoc& document)>;
    static void SetDuelLauncher(DuelLauncher launcher);
    // The connection pictures of the web pages and of the deck editor's start.
    static void InstallConnectionPopups();

    CLobbyScreen();
    ~CLobbyScreen() override;

    void OnInitialUpdate() override;
    // Enter and Escape do nothing here; leaving closes the connection.
    void OnEnter() override {}
    void OnEscape() override {}
    bool CanLeave() override { return OnLeave(); }
    bool OnLeave();

    // Connects to a lobby server behind the lobby's connection picture; the result of
    // the connect (0 without a document).
    int Init();
    void OnRealmChange();
    void OnChallenge();
    void OnMute(bool on);
    void SetWhisperMode(bool on);
    void ReturnToContents();
    // One chat entry: a sender line (bold) or a text line, in the colour of the sender's
    // icon index; lines of a muted sender are left out.
    void AddToRTFChat(const std::string& text, bool senderLine, int colourIndex);
    // Opens the advertising link under a point (0 BuyCards, 1 TopTen, 2 VendorAd); -1
    // when none is there.
    static int AdLinkAt(plat::Point p);

    CLobbyConnection* GetConnection() { return m_connection.get(); }
    CUserListCtrl& GetUserList() { return m_userList; }
    CChatRichEdit& GetChatDisplay() { return m_chatDisplay; }
    CChatEdit& GetChatInput() { return m_chatInput; }
    CChallengeButton& GetChallengeButton() { return m_challengeButton; }
    plat::DropDown* GetRealmBox() const;
    UserPanelTexts GetPanel() const;
    bool IsQuestionOpen() const { return m_questionOpen; }

    // CLobbyView.
    void Redraw() override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void OnChallengeReceived() override;
    void CloseChallengeQuestion() override;
    void SetWaitCursor(bool on) override;
    void SetLaunchTimer(int ms) override;
    void KillLaunchTimer() override;
    void PlayBell() override;
    void BringToTop() override;
    void CloseMainWindow() override;
    void SwitchToScreen(int screen) override;
    void Post(std::function<void()> task) override;
    bool IsWhisperMode() const override { return m_whisperMode; }
    std::string GetSelectedUser() const override;
    bool IsMuted(const std::string& nick) const override { return m_userList.IsMuted(nick); }
    void ShowRealms(const std::vector<RealmEntry>& realms, int selected) override;
    void ClearUsers() override;
    void AddUser(const CRealmUser& user) override;
    void RemoveUser(const std::string& nick) override;
    void AddChat(const std::string& senderLine, const std::string& textLine, bool complete, int icon) override;
    CRealmUser* GetLocalUser() override;
    std::string GetPassword() override;
    bool SetupNetworkGame(const std::string& opponent, int edge, const std::string& channel, int ranked,
                          const std::string& host, int port) override;
    bool StartNetworkGame() override;

protected:
    void PaintHook(plat::Dc& dc) override;
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;
    void onTimer(std::uintptr_t id) override;
    void onMouseMove(plat::Point p, unsigned keys) override;
    void onLButtonUp(plat::Point p, unsigned keys) override;
    // The keyboard belongs to the chat input: when the screen is shown and after a dialog
    // over it closes.
    void onSetFocus(plat::WindowHandle previous) override;
    void OnReactivated() override;
    void onDestroy() override;
    void ctlColor(plat::Control& child, plat::ControlColors& colors) override;
    plat::LResult onAppMessage(plat::MsgId id, plat::WParam w, plat::LParam l) override;

private:
    void OnSelectionChanged();
    void UpdateControls(const UserPanelTexts& panel);
    void AskChallengeQuestion();
    void OpenAdLink(int link);
    // Gives the keyboard to the chat input when it can take it.
    bool FocusChatInput();
    void RunPosted();
    void LoadIcons();

    std::unique_ptr<CLobbyConnection> m_connection;
    CChallengeButton m_challengeButton;
    CChatEdit m_chatInput;
    CChatRichEdit m_chatDisplay;
    CUserListCtrl m_userList;
    plat::ImageList m_icons;
    plat::Font m_panelFont;
    plat::Surface m_vendor;
    plat::CursorPtr m_hand;
    CSound m_bell;
    CRealmUser m_localUser;
    std::vector<std::string> m_realmNames;  // the realm box's items, by item data
    bool m_whisperMode = false;
    bool m_selectedMuted = false;
    std::string m_selectedBillboard;
    CSelectionTracker m_lastSelected;
    int m_connectResult = 0;
    bool m_lineMuted = false;
    bool m_questionOpen = false;
    bool m_questionClosed = false;
    std::size_t m_questionLevel = 0;  // the question's place among the running modal loops
    bool m_waitCursor = false;  // asked for by the connection
    bool m_panelWait = false;   // asked for by the panel's state
    bool m_waitShown = false;
    std::deque<std::function<void()>> m_posted;
    // Cleared on destruction: code that ran a modal loop checks it before going on.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
