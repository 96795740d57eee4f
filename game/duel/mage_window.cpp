/*
 * Puts the duel it inherits on screen: it sets up a training or network game, paints the board and
 * the parts over it, hands input to those parts and takes the player out at the end. Opening runs
 * from onInitDialog through SetUpGame to OnConnect; in a network duel the chat agent's handshake
 * comes between, by way of StartGame. ReturnToLobby can be called from inside a set-up, a modal
 * box or a turn's resolution, so it may just note the wish in flags; the switch of screens happens
 * later, in OnReturnToLobby, from a posted message.
 */
#include "game/duel/mage_window.h"

#include <utility>

#include "common/card_data.h"
#include "common/collection.h"
#include "common/deck_chooser_dlg.h"
#include "common/directories.h"
#include "common/log.h"
#include "common/misc_utils.h"
#include "common/msg.h"
#include "common/picture_popup.h"
#include "common/resources.h"
#include "common/random.h"
#include "common/spell_cost.h"
#include "game/duel/card_face.h"
#include "game/duel/card_info.h"
#include "game/duel/duel_hand.h"
#include "game/duel/game_result.h"
#include "game/duel/menu_dlg.h"
#include "game/duel/order_agents.h"
#include "game/lobby/chat_msgs.h"
#include "game/lobby/game_dispatcher.h"
#include "game/rules/player.h"
#include "game/rules/spell_cost_loading.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/app.h"
#include "platform/core/event_loop.h"
#include "platform/sys/sound.h"
#include "platform/ui/message_box.h"

namespace {

constexpr const char* kBoardPicture = "intrface\\game\\mainboard.bmp";
constexpr const char* kWaitPicture = "bin\\bitmaps\\intrface\\connections\\Connex.bmp";
constexpr const char* kWaitEndpoint = "bin\\bitmaps\\intrface\\connections\\2Player.bmp";
constexpr int kWaitEndpointX = 6;
constexpr int kWaitEndpointY = 121;

// GetBitmap's files by index; index 11 is the board picture.
constexpr const char* kPictureFiles[CMageWindow::kPictureCount] = {
    "mana\\0.bmp", "mana\\1.bmp", "mana\\2.bmp", "mana\\3.bmp", "mana\\4.bmp", "mana\\5.bmp",
    "mana\\6.bmp", "mana\\7.bmp", "mana\\8.bmp", "mana\\9.bmp", "mana\\nomana.bmp", nullptr,
    "cards\\big_cards\\background.bmp", "cards\\big_cards\\squandered.bmp",
    "cards\\small_cards\\cardholder.bmp", "cards\\small_cards\\squandered.bmp", "cards\\spellFX.bmp",
    "cards\\cardhi.bmp", "nations\\extra\\hit.bmp", "nations\\SelectedTile.bmp", "nations\\extra\\miss.bmp",
    "nations\\tile.bmp", "nations\\extra\\swing.bmp", "nations\\extra\\shoot.bmp", "nations\\extra\\sword.bmp",
    "nations\\extra\\bow.bmp", "nations\\extra\\invisible.bmp", "nations\\greenbar.bmp",
    "nations\\yellowbar.bmp", "nations\\redbar.bmp", "nations\\healthbar.bmp", "nations\\star.bmp",
    "nations\\selectedstar.bmp", "mana\\clarity.bmp", "mana\\myst.bmp", "mana\\order.bmp",
    "mana\\strife.bmp", "mana\\will.bmp", "mana\\world.bmp",
};

// LoadPictures appends these in order, so a file's position here is its index in m_manaBars.
constexpr const char* kManaBarFiles[] = {
    "mana\\wrld_bar.bmp", "mana\\will_bar.bmp", "mana\\clr_bar.bmp", "mana\\myst_bar.bmp",
    "mana\\strf_bar.bmp", "mana\\ordr_bar.bmp", "mana\\blk_bar.bmp",
};

// END TURN starts disabled here, because no turn exists until the duel has begun; OnConnect
// enables it.
plat::DialogTemplate DuelLayout() {
    using K = plat::ControlKind;
    plat::DialogTemplate t;
    t.id = CMageWindow::IDD;
    t.size = {CMageWindow::kWidth, CMageWindow::kHeight};
    t.items = {
        {CMageWindow::IDC_SPELLLIST, K::ListBox, plat::Rect::fromXywh(25, 525, 190, 55), plat::Control::VScroll, ""},
        {CMageWindow::IDC_WAITLABEL, K::Static, plat::Rect::fromXywh(245, 170, 300, 18), 0, ""},
        {CMageWindow::IDC_CHATOUTPUT, K::RichEdit, plat::Rect{233, 530, 673, 571},
         plat::Edit::Multiline | plat::Edit::ReadOnly | plat::Control::VScroll, ""},
        {CMageWindow::IDC_CHATINPUT, K::Edit, plat::Rect::fromXywh(233, 579, 440, 16), plat::Edit::AutoHScroll, ""},
        {CMageWindow::IDC_ENDTURN, K::Button, plat::Rect::fromXywh(682, 526, 117, 48), plat::Control::Disabled,
         "ENDTURN"},
        {CMageWindow::IDC_MENU, K::Button, plat::Rect::fromXywh(682, 574, 117, 24), 0, "MENU"},
    };
    return t;
}

// Set when onDestroy begins and cleared by the next onInitDialog, so it stays true between two
// duel windows. IsDuelWindowClosing gives it to code outside the window.
bool g_closing = false;

// The holder is made on first use and is deliberately not deleted, so it can be reached whatever
// the order in which other statics are made and destroyed.
std::unique_ptr<CDuelSetUp>& TheSetUp() {
    static auto* setUp = new std::unique_ptr<CDuelSetUp>;
    return *setUp;
}

CMageWindow::MenuRunner& TheMenuRunner() {
    static auto* runner = new CMageWindow::MenuRunner;
    return *runner;
}

// The connection-progress popup of the duel: the connections picture with the player
// endpoint.
class CDuelWaitDialog : public CBmpBackgroundDlg {
public:
    // Layout is static because it runs while the base class is being built, before this object's
    // own members exist.
    explicit CDuelWaitDialog(plat::Window* parent)
        : CBmpBackgroundDlg(kWaitPicture, Layout(), parent, 0, 0) {
        m_endpoint.Load(kWaitEndpoint);
    }

protected:
    void PaintHook(plat::Dc& dc) override {
        if (m_endpoint.IsValid()) m_endpoint.Draw(dc, kWaitEndpointX, kWaitEndpointY, plat::Rop::SrcCopy);
    }

private:
    static plat::DialogTemplate Layout() {
        plat::DialogTemplate t;
        t.id = 203;
        t.size = {300, 200};
        return t;
    }
    CDIB m_endpoint;
};

// A sound of the duel through the process-wide device.
class CDuelSound : public CGameSound {
public:
    bool Load(const std::string& name, int voices) { return m_sound.Load(name, voices); }
    bool Play(int pan, int flags) override { return m_sound.Play(pan, static_cast<unsigned>(flags)); }

private:
    CSound m_sound;
};

// Null when no application object stands; the callers here test for it.
CVelmoraApp* App() { return CVelmoraApp::Get(); }

// The shut look of a button: its picture at half brightness.
plat::Surface Dimmed(const plat::Surface& picture) {
    plat::Surface out = picture;
    for (int y = 0; y < out.height(); ++y) {
        plat::Pixel555* row = out.row(y);
        // Halves the three 5-bit channels at once. The shift drops the lowest bit of one channel
        // into the top of its neighbour, and the mask clears those bits: white 0x7FFF becomes
        // 0x3FFF, then 0x3DEF, which is 15 in each channel instead of 31.
        for (int x = 0; x < out.width(); ++x) row[x] = static_cast<plat::Pixel555>((row[x] >> 1) & 0x3DEF);
    }
    return out;
}

}  // namespace

// ---- The set-up steps ----

bool CDuelSetUp::LoadTrainingCosts() { return LoadSpellCostTable("", "", true, false) != 0; }

// Needs the cost table loaded first, since a card's house comes from its cost entry. Houses are
// tried from 1 upwards and the first with enough cards wins; the deck is left untouched when none
// has.
bool CDuelSetUp::TrainingDeck(CDeck& deck) {
    // Two of every card of the first house the cost table names, up to a full deck.
    for (int house = 1; house <= kHouseCount; ++house) {
        std::vector<int> ids;
        // Ids are added in pairs, so the size steps by two and the loop ends at exactly 40, that
        // is 20 different cards, or earlier when the ids run out.
        for (int id = kLowestCardId; id < kCardIdCount && ids.size() < 40; ++id) {
            if (GetSpellCost(id).GetHouse() != house) continue;
            ids.push_back(id);
            ids.push_back(id);
        }
        // A house with fewer than 15 different cards makes fewer than 30 entries and is passed
        // over for the next one.
        if (ids.size() < 30) continue;
        deck.SetCardIds(std::move(ids));
        deck.SetHouse(house);
        deck.SetName("Training");
        return true;
    }
    return false;
}

// The mask keeps the seed in the range 0 to 32767, whatever the local generator returns.
int CDuelSetUp::TrainingSeed() { return LocalRandom() & 0x7FFF; }

bool CDuelSetUp::DownloadCollection(const std::string& player, const std::string& password,
                                    CQmCollection& collection) {
    // The collection takes the password before the player's name, the reverse of this method's own
    // parameters; both are strings, so the compiler would not notice a swap.
    return collection.Download(password, player, false, true);
}

bool CDuelSetUp::LoadCosts(const std::string& player, const std::string& password) {
    return LoadSpellCostTable(player, password, true, true) != 0;
}

// Returns the program's dispatcher once it is connected, or null when there is none or the
// connection fails. The caller gets a plain pointer and does not own it.
CDispatcher* CDuelSetUp::Connect(CVelmoraDoc& doc) {
    CDispatcher* dispatcher = GetDispatcher();
    if (!dispatcher) {
        QM_Misc::Log("No game dispatcher in this program", 1);
        return nullptr;
    }
    // Game messages are taken from this opponent only.
    if (auto* game = dynamic_cast<QM_IRC_Dispatcher*>(dispatcher)) game->SetOpponent(doc.GetOpponent());
    const CServerEntry& server = doc.GetGameServer();
    if (!dispatcher->Connect(server.host, server.port, doc.GetLoginName(), doc.GetPassword(), doc.GetChannel(),
                             doc.GetLoginName()))
        return nullptr;
    return dispatcher;
}

bool CDuelSetUp::ChooseDeck(CDeck& deck, CQmCollection& collection) {
    CDuelDeckChooser chooser;
    return chooser.ChooseDeck(deck, collection);
}

// The default step leads back into the window, whose chat agent does the joining. A replaced
// set-up can answer without a channel.
bool CDuelSetUp::JoinGame(CMageWindow& window, CDispatcher& /*dispatcher*/) { return window.JoinGameChannel(); }

// Destroys the previous steps, so references from GetDuelSetUp end here; it must not be called
// while a set-up is running on them. Passing null brings the default steps back at the next
// GetDuelSetUp.
void SetDuelSetUp(std::unique_ptr<CDuelSetUp> setUp) { TheSetUp() = std::move(setUp); }

CDuelSetUp& GetDuelSetUp() {
    if (!TheSetUp()) TheSetUp() = std::make_unique<CDuelSetUp>();
    return *TheSetUp();
}

bool IsDuelWindowClosing() { return g_closing; }

// ---- The window ----

CMageWindow::CMageWindow(CVelmoraDoc* document) : CVelmoraDialog(DuelLayout(), document) {
    bindItem(IDC_CHATINPUT, m_chatInput);
    bindItem(IDC_CHATOUTPUT, m_chatOutput);
    bindItem(IDC_WAITLABEL, m_waitLabel);
    bindItem(IDC_SPELLLIST, m_spellList);
    // The maker in Install returns nothing: it just has the screen table build a window. This call
    // is how the new object becomes known as the duel window.
    AnnounceMageDlg(this);
}

CMageWindow::~CMageWindow() {
    // A window object that never had its window still lets go of what it made.
    DeleteAgents();
    WithdrawMageDlg(this);
}

// Connects the duel window to the rest of the program through callbacks, so it has to run before
// the first duel is opened. No window is made here; the screen factory makes one when the duel
// screen is asked for.
void CMageWindow::Install(CVelmoraApp& app) {
    app.SetScreenFactory(kDuelScreen, [] {
        CVelmoraApp* a = App();
        return &(new CMageWindow(a ? a->GetDocument() : nullptr))->GetSwitchableView();
    });
    SetMageDlgMaker(
        [] {
            if (CVelmoraApp* a = App()) a->GetView(kDuelScreen, false);
        },
        [] {
            if (CVelmoraApp* a = App()) a->DestroyView(kDuelScreen);
        });
    // One device for every duel of the run, whatever window is current.
    CSound::SetDeviceProvider([] { return &plat::audio(); });
    // A line typed in the duel's chat input travels as the duel's chat message.
    CChatInputEdit::SetMessageMaker([](const std::string& nick, const std::string& text) -> std::unique_ptr<CMsg> {
        return std::make_unique<CMageChatMsg>(text, nick, 0);
    });
    // The training board is the duel window's own set-up; the scenario names nothing more.
    CSplashView::SetScenarioLoader([](const std::string& scenario) {
        QM_Misc::Log("Training scenario " + scenario + " takes the board of the duel window's set-up", 6);
    });
}

// An empty runner restores the normal menu, because OnMenu tests the runner before it uses it.
void CMageWindow::SetMenuRunner(MenuRunner runner) { TheMenuRunner() = std::move(runner); }

// ---- Initialisation ----

bool CMageWindow::onInitDialog() {
    CVelmoraDialog::onInitDialog();
    g_closing = false;
    // Up before the slow work of loading and connecting, so the player sees progress meanwhile.
    ShowWaitDialog();
    BuildCardNameRows();
    m_boink.Load("WAV_BOINK", 1);
    int x = 0;
    int y = 0;
    QM_Misc::CenterInWorkArea(x, y, kWidth, kHeight);
    move(plat::Rect::fromXywh(x, y, kWidth, kHeight));
    CreateBoardView();
    LoadSpellHelp(*this);
    LoadPictures();

    // While this is set, ReturnToLobby does no more than note the wish in m_returnDeferred. The
    // set-up can pump messages, and a lost connection reported then must not take the window away
    // under it.
    m_settingUp = 1;
    const bool ready = SetUpGame();
    m_settingUp = 0;
    // A return asked for during the set-up counts even when the set-up itself succeeded.
    // m_settingUp is already cleared at this point; otherwise ReturnToLobby would merely defer
    // once more.
    if (!ready || m_returnDeferred) {
        m_returnDeferred = 0;
        ReturnToLobby();
        return false;
    }
    // The set-up can succeed and the connection still drop before this point, so it is tested
    // again before anything is built on it.
    if (GetMode() == kModeDuel && (!m_network || !m_network->IsConnected())) {
        QM_Misc::Log("Dispatcher not connected to server in CMageDlg::OnInitialUpdate", 1);
        HideWaitDialog();
        ShowBox("Connection to server lost!");
        ReturnToLobby();
        return false;
    }
    // The controls take their colours and the chat name from the local seat, which the set-up has
    // just decided.
    PlaceControls();
    CreateSidePanels();
    CreateHand();
    if (GetMode() == kModeDuel) {
        // A network duel is not connected yet: OnConnect follows from StartNetworkGame once the
        // handshake has given the seed and the houses. Training has nobody to wait for and goes on
        // at once.
        if (!GetDuelSetUp().JoinGame(*this, *m_network)) {
            ReturnToLobby();
            return false;
        }
    } else {
        OnConnect();
    }
    return true;
}

void CMageWindow::LoadPictures() {
    m_pictures.clear();
    // Sized in full first, so that a picture's index in the file table is also its index here,
    // even where an entry has no file.
    m_pictures.resize(kPictureCount);
    if (!m_board.Load(FormatPath(QM_Misc::kBitmapDir, kBoardPicture)))
        QM_Misc::Log(std::string("Can't load the board picture ") + kBoardPicture, 1);
    for (int i = 0; i < kPictureCount; ++i) {
        if (!kPictureFiles[i]) continue;
        auto picture = std::make_unique<CDIB>();
        const std::string path = FormatPath(QM_Misc::kBitmapDir, kPictureFiles[i]);
        // A failed load is logged and does not stop the duel. The slot still gets its picture
        // object, so a non-null answer from GetBitmap does not prove that the image was loaded.
        if (path.empty() || !picture->Load(path)) QM_Misc::Log(std::string("Can't load ") + kPictureFiles[i], 2);
        m_pictures[static_cast<std::size_t>(i)] = std::move(picture);
    }
    m_manaBars.clear();
    for (const char* file : kManaBarFiles) {
        auto bar = std::make_unique<CDIB>();
        const std::string path = FormatPath(QM_Misc::kBitmapDir, file);
        if (path.empty() || !bar->Load(path)) QM_Misc::Log(std::string("Can't load ") + file, 2);
        m_manaBars.push_back(std::move(bar));
    }
}

void CMageWindow::PlaceControls() {
    const bool first = IsLocalFirstSeat();
    CPlayer* local = GetLocalPlayer();
    m_chatInput.SetNick(local ? local->GetName() : std::string());
    m_chatInput.SetTextColour(first ? kFirstSeatColour : kSecondSeatColour);
    m_chatOutput.SetDefaultFormat(14, 0, plat::rgb(0, 0, 0));
    if (plat::Button* end = GetEndTurnButton()) {
        plat::Surface up = LoadInstalledPicture(ResourceBitmapPath("ENDTURNU"));
        // Made from the normal picture before that picture is moved into the button on the next
        // line; the other way round it would dim an emptied surface.
        plat::Surface shut = Dimmed(up);
        end->setPictures(std::move(up), LoadInstalledPicture(ResourceBitmapPath("ENDTURND")), std::move(shut));
        // Normally still disabled at this stage, as the duel connects after the controls are
        // placed; OnConnect sets the state again.
        end->enable(m_connected && IsEndTurnAllowed());
    }
    if (plat::Button* menu = GetMenuButton()) {
        menu->setPictures(LoadInstalledPicture(ResourceBitmapPath("MENUU")),
                          LoadInstalledPicture(ResourceBitmapPath("MENUD")));
    }
    m_waitLabel.SetTextColor(plat::rgb(255, 255, 255));
    m_spellList.InvalidateParentArea(true);
}

bool CMageWindow::SetUpGame() {
    // The players come first, because both set-up paths and the edge below refer to them.
    CreatePlayers();
    CVelmoraDoc* doc = GetSwitchableView().GetDocument();
    // Without a document the game is a training game, so SetUpNetwork can rely on having one.
    const bool network = doc && doc->GetGameMode() == CVelmoraDoc::kNetworkGame;
    const bool ok = network ? SetUpNetwork() : SetUpTraining();
    if (!ok) return false;
    const bool edge = doc && doc->GetEdge() != 0;
    // Comes after the set-up, which fixes the seat that counts as local. In a network duel the
    // document's edge also chose that seat: with edge 1 the local player is first and holds the
    // edge, with 0 the remote player is first and holds it.
    SetEdgePlayer(edge ? GetLocalPlayer() : GetRemotePlayer());
    return true;
}

bool CMageWindow::SetUpTraining() {
    SetMode(kModeTraining);
    SetLocalIsFirstSeat(true);
    BuildSpellInfoTable();
    CDuelSetUp& steps = GetDuelSetUp();
    // Has to precede TrainingDeck, which finds a house's cards through the costs loaded here.
    if (!steps.LoadTrainingCosts()) return SetUpFailed("Installation problem: can't find spell cost cache");
    if (!steps.TrainingDeck(GetDuelDeck())) return SetUpFailed("Installation problem: no deck for the training game");
    return true;
}

// Returns false in every case, so a set-up step can report and give up in one statement.
bool CMageWindow::SetUpFailed(const char* text) {
    QM_Misc::Log(text, 0);
    // The wait panel goes first: it would stand over the box, which waits for an answer.
    HideWaitDialog();
    ShowBox(text);
    return false;
}

bool CMageWindow::SetUpNetwork() {
    SetMode(kModeDuel);
    CVelmoraDoc& doc = *GetSwitchableView().GetDocument();
    // The document's edge decides the seat here. StartGame uses the same flag to put the own house
    // in the right place.
    m_localFirst = doc.GetEdge() != 0;
    SetLocalIsFirstSeat(m_localFirst);
    if (CPlayer* local = GetLocalPlayer()) local->SetName(doc.GetLoginName());
    BuildSpellInfoTable();
    CDuelSetUp& steps = GetDuelSetUp();
    CQmCollection collection(false);
    // Collection and costs are fetched before the game connection is made, so a failure here
    // leaves no agents and no connection behind.
    if (!steps.DownloadCollection(doc.GetLoginName(), doc.GetPassword(), collection))
        return SetUpFailed("Unable to obtain collection from Quillmark spell server.");
    if (!steps.LoadCosts(doc.GetLoginName(), doc.GetPassword()))
        return SetUpFailed("Unable to obtain spell costs from Quillmark spell server.");
    m_network = steps.Connect(doc);
    if (!m_network) {
        HideWaitDialog();
        return false;
    }
    // The card-not-owned verdict may come as soon as the connection stands.
    CreateAgents(*m_network);
    // The handler captures this window, so onDestroy takes it off the dispatcher before the window
    // goes.
    if (auto* game = dynamic_cast<QM_IRC_Dispatcher*>(m_network))
        game->SetLostHandler([this](const std::string& text) { OnGameSocketLost(text); });
    // The progress popup would stand over the deck chooser, so it goes down now and comes back
    // once a deck is chosen.
    HideWaitDialog();
    bool chosen = false;
    {
        // The inner block ends the hold as soon as the chooser returns. If the connection is lost
        // meanwhile, the return is deferred by m_settingUp and the chooser is closed.
        CModalHold hold(*this);
        chosen = steps.ChooseDeck(GetDuelDeck(), collection);
    }
    if (!chosen) {
        // A deck the chooser refused (or none) is never played.
        QM_Misc::Log("No deck was chosen for the duel", 2);
        return false;
    }
    ShowWaitDialog();
    // The greeting carries the deck's house, so it cannot begin before a deck has been chosen.
    if (m_chatAgent && !m_chatAgent->BeginPeep(doc.GetLoginName(), GetDuelDeck().GetHouse())) {
        HideWaitDialog();
        return false;
    }
    return true;
}

// False also when there is no chat agent, as in training or after DeleteAgents.
bool CMageWindow::JoinGameChannel() { return m_chatAgent && m_chatAgent->JoinGameChannel(); }

void CMageWindow::CreateAgents(CDispatcher& dispatcher) {
    // The old agents go before new ones are made, so that two sets do not listen at the same time.
    DeleteAgents();
    if (GetMode() == kModeDuel) m_chatAgent = std::make_unique<CMageChatAgent>(dispatcher, *this);
    m_resultAgent = std::make_unique<CGameResultAgent>(dispatcher, *this);
    m_cardAgent = std::make_unique<CCardNotOwnedAgent>(dispatcher, *this);
}

void CMageWindow::DeleteAgents() {
    m_chatAgent.reset();
    m_cardAgent.reset();
    m_resultAgent.reset();
}

// The common last step of both kinds of game. A network duel has already been started by
// StartNetworkGame when it arrives here; a training duel is started inside.
void CMageWindow::OnConnect() {
    HideWaitDialog();
    m_bell.Load("WAV_BELL", 1);
    if (GetMode() == kModeTraining && !GetGameAgent()) {
        // A training duel is a real duel on a locally chosen seed: the local deck's house in
        // the first seat, another house for the computer.
        const int house = GetDuelDeck().GetHouse() >= 1 && GetDuelDeck().GetHouse() <= kHouseCount
                              ? GetDuelDeck().GetHouse()
                              : 1;
        // A copy, because StartDirect fills and shuffles the duel's own deck and would otherwise
        // be reading from the object it changes.
        const CDeck deck = GetDuelDeck();
        // Read before StartDirect and given back after it, so the name lasts whatever the start
        // does to the player objects.
        const std::string name = GetLocalPlayer() ? GetLocalPlayer()->GetName() : std::string();
        // The computer gets house 1, or 2 when the player has 1: a deck of house 3 meets house 1,
        // so the two sides differ.
        if (!StartDirect(GetDuelSetUp().TrainingSeed(), house, house == 1 ? 2 : 1, 1, deck)) {
            ReturnToLobby();
            return;
        }
        if (CPlayer* local = GetLocalPlayer()) local->SetName(name);
        // Training has no dispatcher until StartDirect has made one, so its agents cannot be
        // created earlier.
        CreateAgents(*GetExchangeDispatcher());
    }
    // The agent's warnings reach the player.
    if (CGameAgent* agent = GetGameAgent())
        agent->SetNotifier([this](const std::string& text, const std::string& caption) { ShowNotice(text, caption); });
    // TurnStarted ignores turns that begin before this is set, and the first one has already begun
    // inside StartDirect. The button is therefore brought up to date on the next line.
    m_connected = 1;
    if (plat::Button* end = GetEndTurnButton()) end->enable(IsEndTurnAllowed());
    invalidate(false);
}

void CMageWindow::ShowNotice(const std::string& text, const std::string& caption) {
    // The agent can warn while the window is going away; a box opened then would hold up the
    // return.
    if (!exists() || IsLeaving()) return;
    CModalHold hold(*this);
    plat::standardMessageBox(this, text, caption, plat::mb::Ok | plat::mb::IconWarning);
}

void CMageWindow::RingBell() { m_bell.Play(0, 0); }

// Called when the handshake is complete. It fails without a connection or when StartDirect refuses
// the seat or a house; nothing is shown here, as StartGame reports the failure.
bool CMageWindow::StartNetworkGame(int seed, int firstHouse, int secondHouse) {
    if (!m_network) return false;
    // Copied for the same reason as in OnConnect: StartDirect writes to the deck it would be
    // reading.
    const CDeck deck = GetDuelDeck();
    CVelmoraDoc* doc = GetSwitchableView().GetDocument();
    const int localSeat = IsLocalFirstSeat() ? 1 : 2;
    if (!StartDirect(seed, firstHouse, secondHouse, localSeat, deck, m_network)) return false;
    if (CPlayer* local = GetLocalPlayer(); local && doc) local->SetName(doc->GetLoginName());
    OnConnect();
    return true;
}

// ---- Pictures and painting ----

const CDIB* CMageWindow::GetBitmap(int index) const {
    if (index == kBoardPictureIndex) return &m_board;
    // The test against the vector's size covers calls made before LoadPictures has run, when there
    // are no slots yet.
    if (index < 0 || index >= kPictureCount || static_cast<std::size_t>(index) >= m_pictures.size()) return nullptr;
    return m_pictures[static_cast<std::size_t>(index)].get();
}

// The picture names the holder of the edge from the local player's side, in the holder's colour. A
// local second seat without the edge faces a first-seat holder, so it gets the foe's red marker.
std::string CMageWindow::AdvantagePicture(bool localIsFirstSeat, bool localHasEdge) {
    // The first seat plays red, the second blue, in training as in a duel.
    if (localIsFirstSeat)
        return localHasEdge ? "intrface\\game\\yourredadvantage.bmp" : "intrface\\game\\foesBlueAdvantage.bmp";
    return localHasEdge ? "intrface\\game\\yourBlueAdvantage.bmp" : "intrface\\game\\foesRedAdvantage.bmp";
}

void CMageWindow::EdgeChanged() {
    const std::string path = FormatPath(QM_Misc::kBitmapDir, AdvantagePicture(IsLocalFirstSeat(), LocalHasEdge()));
    if (path.empty() || !m_advantage.Load(path)) {
        // An empty marker is left out by PaintBoard, so a missing file does not leave the previous
        // holder's marker in memory.
        m_advantage.Free();
        return;
    }
    // The picture is loaded even before the window exists, so that the first paint already has the
    // right marker.
    if (!exists()) return;
    invalidate(plat::Rect::fromXywh(kAdvantageX, kAdvantageY, m_advantage.GetWidth(), m_advantage.GetHeight()),
               false);
    updateNow();
}

void CMageWindow::PaintBoard(plat::Dc& dc) {
    // The board part's picture, once it draws the board, holds the background and the board.
    const CDIB* shown = m_boardView ? m_boardView->BoardPicture() : nullptr;
    const CDIB& board = shown ? *shown : m_board;
    if (board.IsValid()) board.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    if (m_advantage.IsValid() && board.IsValid()) {
        // Through a copy of the board's area, so the marker's transparent colour shows the board.
        CDIB area;
        const int w = m_advantage.GetWidth();
        const int h = m_advantage.GetHeight();
        // When the copy cannot be made the marker is left out of this paint and the board stays as
        // drawn.
        if (area.CreateImage(w, h)) {
            board.Copy(area, false, 0, 0, 0, w, h, kAdvantageX, kAdvantageY);
            m_advantage.DrawTransparent(area, true, 0, 0, w, h, 0, 0, true);
            area.Draw(dc, kAdvantageX, kAdvantageY, plat::Rop::SrcCopy);
        }
    }
}

void CMageWindow::onPaint(plat::Dc& dc) {
    // The board covers the background, so it has to be drawn before the parts.
    PaintBoard(dc);
    ForEachPart([&dc](CDuelWindowPart& part) {
        part.Paint(dc);
        return false;
    });
}

// Visits the board view first, then the panels in their order, and stops at the first visit that
// returns true. Input visitors pass on the part's own answer, so the part that takes a click keeps
// it from the others; visitors that must reach every part return false. A visit must not add or
// remove panels, as the loop runs over that list.
void CMageWindow::ForEachPart(const std::function<bool(CDuelWindowPart&)>& visit) {
    if (m_boardView && visit(*m_boardView)) return;
    for (auto& panel : m_panels) {
        if (panel && visit(*panel)) return;
    }
}

// ---- Input ----

bool CMageWindow::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (code == plat::bn::Clicked) {
        if (controlId == IDC_ENDTURN) {
            OnEndTurn();
            return true;
        }
        if (controlId == IDC_MENU) {
            OnMenu();
            return true;
        }
    }
    if (controlId == IDC_SPELLLIST && code == plat::lbn::DblClk) {
        OnSpellListDblClk();
        return true;
    }
    if (controlId == ID_MINIMIZE_DUEL) {
        OnMinimize();
        return true;
    }
    // Commands not handled above keep the base dialog's behaviour.
    return CVelmoraDialog::onCommand(controlId, code, sender);
}

void CMageWindow::OnEndTurn() {
    if (IsLeaving()) return;
    // Disabled before the call, because in training EndTurn lets the opponent answer and resolves
    // the whole turn before it returns; a second press must not get in between.
    if (plat::Button* end = GetEndTurnButton()) end->enable(false);
    if (!EndTurn()) QM_Misc::Log("END TURN refused", 6);
    // The button is looked up again, since the turn just resolved may have ended the game or the
    // window. When END TURN was refused, the engine's flag decides whether it can be pressed
    // again.
    if (plat::Button* end = GetEndTurnButton(); end && exists()) end->enable(IsEndTurnAllowed() && !IsLeaving());
}

void CMageWindow::OnMinimize() { minimize(); }

void CMageWindow::OnMenu() {
    if (IsGameOver() || IsLeaving()) return;
    // Remembered so that the menu clears just the flag it set itself. If a turn is being resolved,
    // that resolution still needs it afterwards.
    const bool wasResolving = IsResolving();
    // Board clicks wait while the menu is open.
    if (!wasResolving) SetResolving(true);
    // Starts as closed, so a menu that ends without writing a result does not count as a
    // concession.
    int result = CMenuDlg::kClosed;
    {
        CModalHold hold(*this);
        if (const MenuRunner& runner = TheMenuRunner()) {
            result = runner(*this);
        } else {
            CMenuDlg menu(&result, this);
            menu.DoModal();
        }
    }
    if (!wasResolving) SetResolving(false);
    // A return held during the menu is repeated when the hold goes, but at that moment the
    // resolving flag set above is still on, so ReturnToLobby just marks the game ended. The return
    // has to be asked for again here, after the flag is cleared.
    if (IsGameEnded()) {
        ReturnToLobby();
        return;
    }
    if (result != CMenuDlg::kConcede) return;
    int answer = plat::id::No;
    {
        CModalHold hold(*this);
        answer = AppMessageBox("Do you want to concede the game?", plat::mb::YesNo);
    }
    // When the duel closes this question itself it answers Cancel, which is not Yes, so no
    // concession is sent.
    if (answer != plat::id::Yes) return;
    // The question is modal too: a result or a verdict may have ended the game meanwhile.
    if (IsGameOver() || IsLeaving()) return;
    if (IsGameEnded()) {
        ReturnToLobby();
        return;
    }
    HideWaitDialog();
    // A duel sends the concession through the result agent and the window stays for now; training
    // has no one to tell and leaves directly.
    if (GetMode() == kModeDuel) {
        SendConcede();
    } else {
        ReturnToLobby();
    }
}

void CMageWindow::SendConcede() {
    QM_Misc::Log("Sending Concede Message", 5);
    // A send that fails says so in a box.
    CModalHold hold(*this);
    if (m_resultAgent) m_resultAgent->SendResult(MsgType::Concede);
}

void CMageWindow::TurnStarted() {
    // Turns that start before the duel is connected are left to OnConnect, which reads the allowed
    // flag itself.
    if (!m_connected || IsLeaving()) return;
    if (plat::Button* end = GetEndTurnButton(); end && exists()) end->enable(true);
}

void CMageWindow::onTimer(std::uintptr_t id) {
    // The visit ends at the part that recognises the timer's id.
    ForEachPart([id](CDuelWindowPart& part) { return part.OnTimer(id); });
}

void CMageWindow::onLButtonDown(plat::Point p, unsigned keys) {
    // Just the left press is held off. Releases, moves and right presses go on to the parts, so a
    // part can still finish a press it took earlier.
    if (m_openBox) return;
    ForEachPart([&](CDuelWindowPart& part) { return part.OnLButtonDown(p, keys); });
}

void CMageWindow::onLButtonUp(plat::Point p, unsigned keys) {
    ForEachPart([&](CDuelWindowPart& part) { return part.OnLButtonUp(p, keys); });
}

void CMageWindow::onRButtonDown(plat::Point p, unsigned keys) {
    ForEachPart([&](CDuelWindowPart& part) { return part.OnRButtonDown(p, keys); });
}

void CMageWindow::onMouseMove(plat::Point p, unsigned keys) {
    ForEachPart([&](CDuelWindowPart& part) { return part.OnMouseMove(p, keys); });
}

void CMageWindow::onCaptureLost() {
    // The parts are all told, with no early stop, because the window does not track which of them
    // was using the mouse.
    ForEachPart([](CDuelWindowPart& part) {
        part.OnCaptureLost();
        return false;
    });
}

// ---- Wait popup and boxes ----

void CMageWindow::ShowWaitDialog() {
    // The popup is handed over to the document, which HideWaitDialog then asks to remove it.
    // Without a document there is no popup.
    if (CVelmoraDoc* doc = GetSwitchableView().GetDocument())
        doc->ShowWaitDialog(std::make_unique<CDuelWaitDialog>(this), this);
}

void CMageWindow::HideWaitDialog() {
    if (CVelmoraDoc* doc = GetSwitchableView().GetDocument()) doc->HideWaitDialog();
}

void CMageWindow::ShowBox(const std::string& text) {
    // Every box of the duel holds the window: its caller goes on once the box has gone.
    CModalHold hold(*this);
    AppMessageBox(text);
}

// ---- The chat agent's host ----

std::string CMageWindow::OwnName() const {
    // The cast is needed because the view is reached through a non-const method; nothing is
    // changed. The answer is an empty string without a document, as in the two methods after it.
    CVelmoraDoc* doc = const_cast<CMageWindow*>(this)->GetSwitchableView().GetDocument();
    return doc ? doc->GetLoginName() : std::string();
}

std::string CMageWindow::OpponentName() const {
    CVelmoraDoc* doc = const_cast<CMageWindow*>(this)->GetSwitchableView().GetDocument();
    return doc ? doc->GetOpponent() : std::string();
}

std::string CMageWindow::ChannelName() const {
    CVelmoraDoc* doc = const_cast<CMageWindow*>(this)->GetSwitchableView().GetDocument();
    return doc ? doc->GetChannel() : std::string();
}

int CMageWindow::DeckHouse() const { return const_cast<CMageWindow*>(this)->GetDuelDeck().GetHouse(); }

bool CMageWindow::DeckIsEmpty() const { return const_cast<CMageWindow*>(this)->GetDuelDeck().GetCardCount() == 0; }

// Just records the house for StartGame, which reads it when the handshake is over. Seats other
// than 1 and 2 are ignored; slot 0 stands for no seat.
void CMageWindow::LoadHousePictures(int seat, int house) {
    // The seats' group pictures are loaded with the board; the houses wait for it here.
    if (seat == 1 || seat == 2) m_seatHouse[seat] = house;
}

void CMageWindow::StartGame(std::int32_t seed) {
    // The own seat's house is the own deck's; the other seat's comes with its greeting.
    int houses[3] = {0, m_seatHouse[1], m_seatHouse[2]};
    // Overrides whatever was stored for the own seat. If the local player is first with a deck of
    // house 3 and the greeting gave seat 2 house 5, the array becomes 0, 3, 5.
    houses[m_localFirst ? 1 : 2] = DeckHouse();
    // StartDirect also checks the houses' range, so a bad or absent greeting ends here with a
    // message and the way back.
    if (!StartNetworkGame(seed, houses[1], houses[2])) {
        QM_Misc::Log("****GLITCH: the duel could not start from the handshake", 2);
        ShowBox("Could not launch game: bad game setup");
        ReturnToLobby();
    }
}

void CMageWindow::SetLaunchTimer(int ms) {
    if (!exists()) return;
    setTimer(static_cast<std::uintptr_t>(CMageChatAgent::kLaunchTimerId), static_cast<unsigned>(ms),
             [this](std::uintptr_t) {
                 // Tested when the timer fires, not when it is set, because the agents may have
                 // been deleted in the meantime.
                 if (m_chatAgent) m_chatAgent->LaunchTimeout();
             });
}

void CMageWindow::KillLaunchTimer() {
    if (exists()) killTimer(static_cast<std::uintptr_t>(CMageChatAgent::kLaunchTimerId));
}

void CMageWindow::AddChatPiece(const std::string& text, bool isName, Colour colour) {
    if (!exists()) return;
    // A copy of the control's default format, so the colour and bold set here hold for this piece
    // alone.
    plat::CharFormat format = m_chatOutput.defaultFormat();
    format.color = plat::rgb(colour.r, colour.g, colour.b);
    format.bold = isName;
    std::string piece = text;
    // The agent ends a line with CR LF; the control takes a line feed.
    if (piece.size() >= 2 && piece.compare(piece.size() - 2, 2, "\r\n") == 0) piece.erase(piece.size() - 2, 1);
    m_chatOutput.appendText(piece, format);
    ScrollChatToLatest();
}

void CMageWindow::ScrollChatToLatest() {
    // The box has room for two lines. Scrolling to the end would give one of them to the
    // empty line after the last line end: the latest two lines go to the top instead.
    const int lines = m_chatOutput.lineCount();
    if (lines > 2) m_chatOutput.lineScroll(lines - m_chatOutput.firstVisibleLine() - 3);
}

void CMageWindow::PlayChatSound(bool special) {
    CSound& sound = special ? m_gibbon : m_typing;
    // Loaded at first use and kept until onDestroy frees it, so a duel without chat loads neither
    // sound.
    if (!sound.IsLoaded()) sound.Load(special ? "WAV_GIBBON" : "WAV_TYPING", 1);
    sound.Play(0, 0);
}

// ---- Leaving ----

void CMageWindow::ReturnToLobby() {
    // The tests run from the outermost reason to wait to the innermost. Each of the first three
    // leaves a mark that brings the return back later; the window starts to leave when none
    // applies.
    if (m_settingUp) {
        // The set-up is still on the stack (a modal chooser or a connection pumps
        // messages): the return waits until it is over.
        QM_Misc::Log("Return to lobby deferred until the set-up is over", 6);
        m_returnDeferred = 1;
        CloseDuelBox();
        return;
    }
    if (m_modalBoxes > 0) {
        // A box of the duel runs its own loop: the window must outlive it.
        QM_Misc::Log("Return to lobby held while a box of the duel is open", 6);
        // Marking the game ended stops code that checks it after its box, such as OnMenu.
        // m_returnHeld makes ReleaseModalHold repeat this call once the last box has gone.
        SetGameEnded(true);
        m_returnHeld = 1;
        CloseDuelBox();
        return;
    }
    if (IsResolving()) {
        QM_Misc::Log("Return to lobby Ignore left click", 6);
        // The resolution stops at its next stop point and calls ResolutionStopped, which comes
        // back here.
        SetGameEnded(true);
        return;
    }
    // Several events can ask for the return; this lets the connection be closed and the message be
    // posted once.
    if (m_leaving) return;
    m_leaving = 1;
    if (plat::Button* end = GetEndTurnButton(); end && exists()) end->enable(false);
    if (m_network) m_network->Close();
    // Posted instead of done here, because the callers are methods of this window still on the
    // stack, and the switch of screens can release it.
    if (!exists() || !post(WM_RETURNTOLOBBY)) QM_Misc::Log("The duel window cannot post its return", 1);
}

// Keeps the window's handle, not its address, so that the destructor can look it up and find out
// whether it still exists. Without a real window the handle is 0 and nothing is counted.
CMageWindow::CModalHold::CModalHold(CMageWindow& window) : m_window(window.exists() ? window.handle() : 0) {
    if (m_window) ++window.m_modalBoxes;
}

CMageWindow::CModalHold::~CModalHold() {
    // The window outlives its holds; a program torn down under a box leaves none to tell.
    if (auto* window = dynamic_cast<CMageWindow*>(plat::Window::fromHandle(m_window))) window->ReleaseModalHold();
}

void CMageWindow::ReleaseModalHold() {
    if (m_modalBoxes > 0) --m_modalBoxes;
    // An outer box is still open. If a return is waiting, that box is closed too, so nested boxes
    // unwind one by one from the inside.
    if (m_modalBoxes > 0) {
        if (m_returnHeld || (m_settingUp && m_returnDeferred)) CloseDuelBox();
        return;
    }
    // Forgotten once no box is left, so that a later box that happens to get the same handle can
    // still be closed.
    m_lastClosedBox = 0;
    if (!m_returnHeld) return;
    // Cleared before the call, because ReturnToLobby may have to hold the return again.
    m_returnHeld = 0;
    ReturnToLobby();
}

void CMageWindow::CloseDuelBox() {
    plat::Window* box = plat::currentModalWindow();
    // A loop that was ended returns before it takes another message.
    if (!box || box == this || box->handle() == m_lastClosedBox) return;
    // Remembered so that a repeated request does not end the same box twice while its loop is
    // still on the way out.
    m_lastClosedBox = box->handle();
    QM_Misc::Log("The duel has ended: its open box closes", 6);
    // Dialogs and plain message boxes end in different ways, but both return Cancel to their
    // caller.
    if (auto* dialog = dynamic_cast<plat::Dialog*>(box))
        dialog->endDialog(plat::id::Cancel);
    else
        box->endModalLoop(plat::id::Cancel);
    // A box inside another closes first; the next one when its loop has returned.
    if (exists()) post(WM_CLOSEDUELBOXES);
}

void CMageWindow::OnGameSocketLost(const std::string& text) {
    // The box below pumps messages, so the loss can be reported again while it is open. The
    // game-over mark set before it makes the second report stop here.
    if (IsGameOver() || IsLeaving()) return;
    ::SetGameOver(true);
    ShowBox(text);
    ReturnToLobby();
}

void CMageWindow::ResolutionStopped() {
    // The second half of a return that ReturnToLobby refused during a resolution: the resolution
    // is over now, so it can go through.
    if (IsGameEnded()) ReturnToLobby();
}

plat::LResult CMageWindow::onAppMessage(plat::MsgId id, plat::WParam w, plat::LParam l) {
    if (id == WM_RETURNTOLOBBY) {
        OnReturnToLobby();
        return 0;
    }
    if (id == WM_CLOSEDUELBOXES) {
        // Tested again on arrival, since the boxes may have closed by themselves after the message
        // was posted.
        if ((m_returnHeld && m_modalBoxes > 0) || (m_settingUp && m_returnDeferred)) CloseDuelBox();
        return 0;
    }
    return CVelmoraDialog::onAppMessage(id, w, l);
}

void CMageWindow::OnReturnToLobby() {
    // Lets messages already waiting be handled while the window is still whole. They can change
    // everything tested below, which is why those tests come after it.
    QM_Misc::PumpMessages();
    // The program may have closed meanwhile: nothing is left to switch to.
    if (!exists()) {
        ::SetGameOver(false);
        return;
    }
    if (m_settingUp) {
        m_returnDeferred = 1;
        return;
    }
    if (m_leaving && ((m_modalBoxes > 0) || IsResolving())) {
        // A box or a turn's resolution began before this message came: it ends first, and
        // the return is asked for again.
        m_leaving = 0;
        // m_leaving has just been cleared; with it set, ReturnToLobby would take the return as
        // already under way and do nothing.
        ReturnToLobby();
        return;
    }
    if (m_leaving) {
        CVelmoraApp* app = App();
        CVelmoraDoc* doc = GetSwitchableView().GetDocument();
        int target = kSplashScreen;
        if (doc && doc->GetGameMode() == CVelmoraDoc::kNetworkGame) {
            // A network game goes back to the lobby when the document can open it again and
            // otherwise to the login screen. Training keeps the splash screen chosen above.
            if (doc->InitLobby()) {
                target = kLobbyScreen;
            } else {
                ShowBox("Couldn't reconnect to Velmora");
                target = kLoginScreen;
            }
        }
        if (app) {
            app->SwitchToView(target, false);
            // The duel window is released once the other screen is really the current one, because
            // a switch can fail.
            if (app->GetCurrentIndex() == target) {
                app->ReleaseView(kDuelScreen);
            } else {
                // The duel window stays on screen rather than leave nothing to show.
                QM_Misc::Log("The duel window could not switch to screen " + std::to_string(target), 1);
                // Lets a later request try the return again.
                m_leaving = 0;
            }
        }
    }
    ::SetGameOver(false);
}

// ---- Tear-down ----

void CMageWindow::onDestroy() {
    // Set before the rest of the tear-down, so that code it reaches can already see that the
    // window is closing.
    g_closing = true;
    QM_Misc::Log("In CMageDlg::OnDestroy(): about to call base class", 7);
    CVelmoraDialog::onDestroy();
    QM_Misc::Log("In CMageDlg::OnDestroy(): called base class", 7);
    CloseSidePanels();
    // The result agents are registered with the duel's dispatcher, which the exchange's end
    // may take with it: they go first.
    DeleteAgents();
    // The turn exchange has to end while the players and the board still exist, as its agents work
    // on them; DestroyDuel comes further down.
    StopExchange();
    QM_Misc::Log("delete agents in CMageDlg::OnDestroy()", 7);
    HideWaitDialog();
    // The parts let go of the duel's pieces here while those pieces still exist. The part objects
    // themselves are deleted after DestroyDuel.
    ForEachPart([](CDuelWindowPart& part) {
        part.TearDown();
        return false;
    });
    QM_Misc::Log("cleared creaturebar in CMageDlg::OnDestroy()", 7);
    QM_Misc::Log("About ClearSpells() in CMageDlg::OnDestroy()", 7);
    DestroyDuel();
    QM_Misc::Log("Cleared Factories in CMageDlg::OnDestroy()", 7);
    // The cards' buttons went with the spells; the hand goes before the bars it uses.
    m_openBox = nullptr;
    m_returnHeld = 0;
    m_targetingHold.reset();
    m_hand.reset();
    m_panels.clear();
    QM_Misc::Log("About to delete StratMap in CMageDlg::OnDestroy()", 7);
    m_boardView.reset();
    QM_Misc::Log("About to delete Players in CMageDlg::OnDestroy()", 7);
    Global::DeleteGameRandom();
    // The dispatcher outlives this window, so the handler that captured it is replaced by an empty
    // one before the pointer is dropped.
    if (auto* game = dynamic_cast<QM_IRC_Dispatcher*>(m_network)) game->SetLostHandler({});
    m_network = nullptr;
    m_bell.Free();
    m_boink.Free();
    m_typing.Free();
    m_gibbon.Free();
    QM_Misc::Log("Done with CMageDlg::OnDestroy()", 7);
}

// ---- Results ----

void CMageWindow::SendResult(int code) {
    // Without a result agent, before the duel is connected or after DeleteAgents, the result is
    // not sent.
    if (m_resultAgent) m_resultAgent->SendResult(code);
}

void CMageWindow::ShowResultText(const std::string& text) { ShowBox(text); }

void CMageWindow::ShowResultPicture(bool won, bool ranked) {
    const std::string picture = won ? "bin\\bitmaps\\intrface\\endgame\\victory.bm_"
                                    : "bin\\bitmaps\\intrface\\endgame\\vanquished.bm_";
    std::string label;
    int x = 0;
    int y = 0;
    // An unranked game leaves the label empty and its position at 0, 0, so the popup gets just the
    // picture.
    if (ranked) {
        label = won ? "bin\\bitmaps\\intrface\\endgame\\WinLabel.bmp"
                    : "bin\\bitmaps\\intrface\\endgame\\LossLabel.bmp";
        x = won ? 192 : 152;
        y = won ? 564 : 569;
    }
    // The popup runs its own message loop, so a return asked for meanwhile waits until it has
    // closed.
    CModalHold hold(*this);
    CPictureDlg popup(picture, 10, true, label, x, y, exists() ? this : nullptr);
    popup.DoModal();
}

bool CMageWindow::IsRankedGame() {
    CVelmoraDoc* doc = GetSwitchableView().GetDocument();
    return doc && doc->GetRanked() != 0;
}

void CMageWindow::CloseProgram() {
    // Posted: the network path that brought the verdict is still on the stack.
    plat::App* app = plat::App::instance();
    // Nothing happens when the program has no application object or main window to close.
    if (plat::Window* main = app ? app->mainWindow() : nullptr) plat::postMessage(main, plat::msg::Close);
}

// ---- Duel services of the window ----

void CMageWindow::RepaintNow() {
    if (!exists()) return;
    invalidate(false);
    // Paints at once. Invalidating alone would wait for the message loop, which does not run while
    // a turn is being resolved.
    updateNow();
}

void CMageWindow::UpdateManaDisplay() {
    ForEachPart([](CDuelWindowPart& part) {
        part.UpdateManaDisplay();
        return false;
    });
    // One repaint after the parts have all updated, so their new values appear together.
    if (exists()) invalidate(false);
}

void CMageWindow::AddToChatter(const std::string& speaker, const std::string& text, int /*local*/,
                               int /*creature*/, int /*sound*/) {
    if (!exists()) return;
    // Appended without a format of its own, so creature chatter has the control's default look,
    // unlike the coloured pieces of AddChatPiece.
    m_chatOutput.appendText(speaker + ": " + text + "\n");
    ScrollChatToLatest();
}

// The caller owns the sound and gets an object even when the file could not be loaded, so a
// non-null result does not mean there is something to hear.
std::unique_ptr<CGameSound> CMageWindow::LoadSound(const std::string& name, int voices, int /*flags*/) {
    auto sound = std::make_unique<CDuelSound>();
    sound->Load(name, voices);
    return sound;
}
