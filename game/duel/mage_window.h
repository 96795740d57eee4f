#pragma once
// The duel window: screen 4 of the application, a top-level dialog of 800 x 600 over the
// hidden main frame. It is the one CMageDlg of the program (GetMageDlg gives it while it
// exists; the screen table owns it as it owns every screen): it adds to the game side the
// controls, the pictures, the set-up of a training or network duel, the result agents, the
// in-game menu, and the way back to the lobby.
//
// Parts plug in through CDuelWindowPart: the board view and the side panels are made by
// CreateBoardView / CreateSidePanels (hooks of the window), kept in m_boardView and
// m_panels, painted after the board picture in that order, fed the mouse and the timers
// the window does not use itself, and torn down before the duel's objects go.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/dib.h"
#include "common/sound.h"
#include "common/transparent_controls.h"
#include "game/duel/game_result.h"
#include "game/duel/mage_dlg.h"
#include "game/lobby/chat_agent.h"
#include "game/shell/velmora_dialog.h"
#include "platform/ui/button.h"

class CBoardInput;
class CDuelHand;
class CSpellDropPanel;
class CDispatcher;
class CMageWindow;
class CQmCollection;
class CVelmoraApp;
class CVelmoraDoc;

// Posted to the duel window to leave it for the lobby (or the splash screen after training).
constexpr plat::MsgId WM_RETURNTOLOBBY = 0x5FA;
// Posted to the duel window while a held return closes the duel's open boxes one by one.
constexpr plat::MsgId WM_CLOSEDUELBOXES = 0x5FB;

// A piece of the duel window drawn and fed by it: the board view, a side panel.
class CDuelWindowPart {
public:
    virtual ~CDuelWindowPart() = default;
    // Draws into the window after the board picture (and the parts before it).
    virtual void Paint(plat::Dc& /*dc*/) {}
    // Mouse in window coordinates; true when the part used it.
    virtual bool OnLButtonDown(plat::Point /*p*/, unsigned /*keys*/) { return false; }
    virtual bool OnLButtonUp(plat::Point /*p*/, unsigned /*keys*/) { return false; }
    virtual bool OnRButtonDown(plat::Point /*p*/, unsigned /*keys*/) { return false; }
    virtual bool OnMouseMove(plat::Point /*p*/, unsigned /*keys*/) { return false; }
    // The window lost the mouse it held (a box opened and took it).
    virtual void OnCaptureLost() {}
    // A window timer the window does not use itself; true when the part owns the id.
    virtual bool OnTimer(std::uintptr_t /*id*/) { return false; }
    // The window goes: timers, sprites and panels stop before the duel's objects go.
    virtual void TearDown() {}
    // The picture the window shows as its board, when the part draws the board.
    virtual const CDIB* BoardPicture() const { return nullptr; }
    // The local player's mana changed.
    virtual void UpdateManaDisplay() {}
};

// The steps of a duel's set-up that reach outside the program, behind one interface: the
// lobby installs the network steps, tests feed their own (a deck file, a local dispatcher).
class CDuelSetUp {
public:
    virtual ~CDuelSetUp() = default;
    // Training: the cost table from the cache alone. False when there is none.
    virtual bool LoadTrainingCosts();
    // Training: the local deck (both seats' rules use it). False when there is none.
    virtual bool TrainingDeck(CDeck& deck);
    // Training: the seed of the board.
    virtual int TrainingSeed();
    // Network: the player's collection, downloaded.
    virtual bool DownloadCollection(const std::string& player, const std::string& password,
                                    CQmCollection& collection);
    // Network: the cost table for the player (cache allowed, downloaded).
    virtual bool LoadCosts(const std::string& player, const std::string& password);
    // Network: the game connection, or null when it cannot be made. The dispatcher stays
    // the process-wide one; the window never deletes it.
    virtual CDispatcher* Connect(CVelmoraDoc& doc);
    // Network: the deck, chosen modally against the collection. False: no deck may be played.
    virtual bool ChooseDeck(CDeck& deck, CQmCollection& collection);
    // Network: the game channel joined; the handshake then starts the game through
    // CMageWindow::StartNetworkGame. False: back to the lobby.
    virtual bool JoinGame(CMageWindow& window, CDispatcher& dispatcher);
};

// The set-up every duel window uses (the default steps until one is installed).
void SetDuelSetUp(std::unique_ptr<CDuelSetUp> setUp);
CDuelSetUp& GetDuelSetUp();

// Set while the duel window is being torn down: board sprites draw nothing then.
bool IsDuelWindowClosing();

// The chat line in the local seat's colour.
class CDuelChatInput : public CChatInputEdit {
public:
    void SetTextColour(plat::ColorRef colour) { m_colour = colour; }
    plat::ColorRef GetTextColour() const { return m_colour; }

protected:
    void onCtlColor(plat::ControlColors& c) override {
        CChatInputEdit::onCtlColor(c);
        c.text = m_colour;
    }

private:
    plat::ColorRef m_colour = plat::rgb(255, 0, 0);
};

class CMageWindow : public CMageDlg, public CVelmoraDialog, public CGameResultHost, public CChatAgentHost {
public:
    static constexpr int IDD = 102;
    static constexpr int IDC_ENDTURN = 1131;
    static constexpr int IDC_MENU = 1187;
    static constexpr int IDC_SPELLLIST = 1147;
    static constexpr int IDC_CHATINPUT = 1168;
    static constexpr int IDC_CHATOUTPUT = 1165;
    static constexpr int IDC_WAITLABEL = 1190;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr int kBoardPictureIndex = 11;
    static constexpr int kPictureCount = 39;
    // Where the advantage marker goes on the board picture.
    static constexpr int kAdvantageX = 224;
    static constexpr int kAdvantageY = 462;
    // Chat colours of the seats.
    static constexpr plat::ColorRef kFirstSeatColour = plat::rgb(255, 0, 0);
    static constexpr plat::ColorRef kSecondSeatColour = plat::rgb(0, 79, 208);

    explicit CMageWindow(CVelmoraDoc* document);
    ~CMageWindow() override;

    // The factory of screen 4 and the sound device of the duels; the program calls it once.
    static void Install(CVelmoraApp& app);

    // ---- Set-up ----
    bool SetUpGame();
    // The game can start: the wait popup goes, END TURN opens. Training starts its board here.
    void OnConnect();
    // The network handshake's start: the board from the agreed seed, the seats' houses.
    bool StartNetworkGame(int seed, int firstHouse, int secondHouse);

    // ---- Leaving ----
    // Starts the way back: deferred while a turn resolves or the set-up runs; once only.
    void ReturnToLobby() override;
    bool IsLeaving() const { return m_leaving != 0; }
    bool IsSettingUp() const { return m_settingUp != 0; }
    // Held for as long as one of the duel's modal boxes runs: a return asked for meanwhile
    // ends the game, closes the box and runs once the last box has gone, so no box's loop
    // ever takes the window away from under the code that opened the box.
    class CModalHold {
    public:
        explicit CModalHold(CMageWindow& window);
        ~CModalHold();
        CModalHold(const CModalHold&) = delete;
        CModalHold& operator=(const CModalHold&) = delete;

    private:
        plat::WindowHandle m_window;
    };
    // The game socket broke: the player is told, and the window goes back.
    void OnGameSocketLost(const std::string& text);
    // A warning of the turn exchange in the system's box (checksums apart, orders not sent,
    // an opponent who does not answer).
    void ShowNotice(const std::string& text, const std::string& caption);
    void RingBell() override;

    // ---- Pictures ----
    // The duel's shared pictures by index (11 the board picture); null outside the table.
    const CDIB* GetBitmap(int index) const;
    // The advantage marker's file for the local seat and who holds the edge.
    static std::string AdvantagePicture(bool localIsFirstSeat, bool localHasEdge);

    // ---- Wait popup ----
    void ShowWaitDialog();
    void HideWaitDialog();

    // ---- Controls ----
    plat::Button* GetEndTurnButton() const { return item<plat::Button>(IDC_ENDTURN); }
    plat::Button* GetMenuButton() const { return item<plat::Button>(IDC_MENU); }
    CDuelChatInput& GetChatInput() { return m_chatInput; }
    CChatRichEdit& GetChatOutput() { return m_chatOutput; }
    CTransparentStatic& GetWaitLabel() { return m_waitLabel; }
    CTransparentListBox& GetSpellListBox() { return m_spellList; }

    // END TURN pressed: the local orders go (the button closes until the next turn).
    void OnEndTurn();
    // The MENU button: the in-game menu and the concession.
    void OnMenu();
    // The accelerator's command (Ctrl+M): the window goes to the task bar.
    void OnMinimize();
    // A double click on the spell list (board_window_part.cpp).
    void OnSpellListDblClk();
    // The board's mouse input, for players that drag without a mouse (board_window_part.cpp).
    CBoardInput* GetBoardInput();
    // The hand of cards (duel_hand.cpp); null before the side panels are made.
    CDuelHand* GetHand() { return m_hand.get(); }
    // The concession of a network duel (result 42).
    void SendConcede();
    // The in-game menu's run: its result code (127 concede, 125 help, 123 closed). Tests
    // and scripts replace it.
    using MenuRunner = std::function<int(CMageWindow& window)>;
    static void SetMenuRunner(MenuRunner runner);

    // The network duel's handshake on the game channel: the chat agent greets and joins.
    // False: back to the lobby.
    bool JoinGameChannel();
    CMageChatAgent* GetChatAgent() { return m_chatAgent.get(); }
    CGameResultAgent* GetResultAgent() { return m_resultAgent.get(); }
    CCardNotOwnedAgent* GetCardNotOwnedAgent() { return m_cardAgent.get(); }

    // ---- What the result agents ask of the window ----
    void ShowResultText(const std::string& text) override;
    void ShowResultPicture(bool won, bool ranked) override;
    bool IsRankedGame() override;
    void CloseProgram() override;

    // ---- What the chat agent asks of the window ----
    bool LocalIsFirstSeat() const override { return m_localFirst; }
    std::string OwnName() const override;
    std::string OpponentName() const override;
    std::string ChannelName() const override;
    int DeckHouse() const override;
    bool DeckIsEmpty() const override;
    void LoadHousePictures(int seat, int house) override;
    void StartGame(std::int32_t seed) override;
    void ShowBox(const std::string& text) override;
    void EndWaitCursor() override {}
    bool WindowExists() const override { return exists(); }
    bool IsGameOver() const override { return ::IsGameOver(); }
    void SetGameOver() override { ::SetGameOver(true); }
    void SetLaunchTimer(int ms) override;
    void KillLaunchTimer() override;
    void AddChatPiece(const std::string& text, bool isName, Colour colour) override;
    void PlayChatSound(bool special) override;

    // ---- Window side of the duel services ----
    void RepaintNow() override;
    void UpdateManaDisplay() override;
    void AddToChatter(const std::string& speaker, const std::string& text, int local, int creature,
                      int sound) override;
    std::unique_ptr<CGameSound> LoadSound(const std::string& name, int voices, int flags) override;
    // The board's side of the duel services (board_window_part.cpp).
    void RedrawSquare(CSpellHost* square) override;
    bool PumpForWait() override;
    // A card shows itself when it takes effect (board_window_part.cpp).
    void ShowCard(CSpell* spell) override;
    CSquare* GetSelectedSquare() override;
    void ClearSelectedSquare() override;
    // The hand's side of the duel services (duel_hand.cpp).
    std::unique_ptr<CPicture> MakeSmallCard(CSpell* spell) override;
    void PlaceCardPicture(CSpell* spell, int x, int y) override;
    void ClearCastMark(CSpell* spell) override;
    bool IsCastingAllowed() override;

protected:
    bool onInitDialog() override;
    void onDestroy() override;
    void onPaint(plat::Dc& dc) override;
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;
    plat::LResult onAppMessage(plat::MsgId id, plat::WParam w, plat::LParam l) override;
    void onTimer(std::uintptr_t id) override;
    void onLButtonDown(plat::Point p, unsigned keys) override;
    void onLButtonUp(plat::Point p, unsigned keys) override;
    void onRButtonDown(plat::Point p, unsigned keys) override;
    void onMouseMove(plat::Point p, unsigned keys) override;
    void onCaptureLost() override;
    // A screen never ends as a dialog: Enter and Escape do nothing here.
    void onOK() override {}
    void onCancel() override {}

    // ---- Plug-in points ----
    // The board view (step 6 of the initialisation): the board part (board_window_part.cpp).
    virtual void CreateBoardView();
    // The creature bar and the other side panels (step 10; board_window_part.cpp).
    virtual void CreateSidePanels();
    // The hand of cards over the board and the creature bar (duel_hand.cpp), after the
    // side panels.
    void CreateHand();
    // Draws the board: the board picture at (0, 0) and the advantage marker, then the parts.
    virtual void PaintBoard(plat::Dc& dc);

    // ---- Game side hooks ----
    // The board's side panel closes (board_window_part.cpp).
    void CloseSidePanels() override;
    void SendResult(int code) override;
    void EdgeChanged() override;
    void TurnStarted() override;
    void ResolutionStopped() override;
    void MarkCardCast(CSpell* spell) override;
    void RemovePendingDiscard() override;
    // A resolved card on screen, mine or the opponent's (board_window_part.cpp).
    void ShowResolvedCard(CSpell* spell, bool mine, bool squandered) override;
    void RecruitOrdersChanged(CSquare* square) override;

    void OnReturnToLobby();
    // Keeps the chat box's latest lines in view after a line is added.
    void ScrollChatToLatest();
    // Ends the innermost open box while a held return waits for the duel's boxes.
    void CloseDuelBox();
    void ReleaseModalHold();

    std::unique_ptr<CDuelWindowPart> m_boardView;
    std::vector<std::unique_ptr<CDuelWindowPart>> m_panels;
    std::unique_ptr<CDuelHand> m_hand;
    // The recruit targeting box while it is open: the board takes no clicks then.
    CSpellDropPanel* m_openBox = nullptr;

private:
    void LoadPictures();
    void PlaceControls();
    void CreateAgents(CDispatcher& dispatcher);
    void DeleteAgents();
    bool SetUpTraining();
    bool SetUpNetwork();
    // Logs the text, hides the wait panel and shows the text in a box; false.
    bool SetUpFailed(const char* text);
    void ForEachPart(const std::function<bool(CDuelWindowPart&)>& visit);

    CDuelChatInput m_chatInput;
    CChatRichEdit m_chatOutput;
    CTransparentStatic m_waitLabel{plat::rgb(255, 255, 255)};
    CTransparentListBox m_spellList;
    std::vector<std::unique_ptr<CDIB>> m_pictures;  // by GetBitmap index; 11 is m_board
    CDIB m_board;
    CDIB m_advantage;
    std::vector<std::unique_ptr<CDIB>> m_manaBars;
    CSound m_boink;
    CSound m_bell;
    CSound m_typing;
    CSound m_gibbon;
    // The seats' houses as the handshake names them (1 the first seat, 2 the second).
    int m_seatHouse[3] = {0, 0, 0};
    bool m_localFirst = true;
    std::unique_ptr<CMageChatAgent> m_chatAgent;
    std::unique_ptr<CGameResultAgent> m_resultAgent;
    std::unique_ptr<CCardNotOwnedAgent> m_cardAgent;
    CDispatcher* m_network = nullptr;
    int m_leaving = 0;
    int m_settingUp = 0;
    // A return asked for during the set-up: taken once the set-up is over.
    int m_returnDeferred = 0;
    int m_connected = 0;
    // The duel's modal boxes that run now, and a return that waits for them.
    int m_modalBoxes = 0;
    int m_returnHeld = 0;
    plat::WindowHandle m_lastClosedBox = 0;
    std::unique_ptr<CModalHold> m_targetingHold;
};
