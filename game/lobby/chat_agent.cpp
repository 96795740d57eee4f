/*
 * Turns messages from the dispatcher into chat lines, notice boxes and the start of a duel.
 * OnMessage sorts them by type; the set-up handlers record their part in flags, and whichever of
 * init and ready comes second calls StartGame. A source of -1 marks a message delivered locally,
 * other values one from the opponent, which decides names, colours and replies. BeginPeep has to
 * run before the JOINs it is to answer. Host calls that show a box or start the game may end the
 * agent's life, so code that goes on after them first tests a weak pointer to m_alive.
 */
#include "game/lobby/chat_agent.h"

#include "common/log.h"
#include "common/spell_cost.h"
#include "common/text_utils.h"
#include "game/lobby/game_dispatcher.h"

namespace {

void Log(const std::string& text, int level) { QM_Misc::Log(text, level); }

}  // namespace

CMageChatAgent::CMageChatAgent(CDispatcher& dispatcher, CChatAgentHost& host)
    : m_dispatcher(dispatcher), m_host(host) {
    // The destructor walks the same list, so a type added to kTypes is both registered and
    // unregistered; the dispatcher must outlive the agent for that.
    for (const int type : kTypes) m_dispatcher.RegisterAgent(this, type);
}

CMageChatAgent::~CMageChatAgent() {
    Log("CHATAGENT: about to execute ~CMageChatAgent", 6);
    for (const int type : kTypes) m_dispatcher.UnregisterAgent(this, type);
    Log("CHATAGENT: finished executing ~CMageChatAgent", 6);
}

// Gives an empty object for the caller to own and fill from tokens. Socks and Notice are handled
// in OnMessage but get nullptr here, because they are built locally from server lines and have no
// token form.
CMsg* CMageChatAgent::CreateMsg(int type) {
    switch (type) {
        case MsgType::Chat: return new CMageChatMsg();
        case MsgType::Init: return new CInitMsg();
        case MsgType::Peep: return new CPeepMsg();
        case MsgType::Ready: return new CReadyMsg();
        default: return nullptr;
    }
}

// Returns 1 on both seats, so the result doesn't tell whether a peep was made. Only the first seat
// clears the two flags and stores a peep; m_gotReady is left as it was.
int CMageChatAgent::BeginPeep(const std::string& ownName, int house) {
    if (!m_host.LocalIsFirstSeat()) return 1;
    Log("CHATAGENT: We are the challenger, and we must peep. We set received peep and received init to false, "
        "since the cycle is just beginning.",
        6);
    m_gotPeep = false;
    m_gotInit = false;
    m_peep = std::make_unique<CPeepMsg>(ownName, house);
    return 1;
}

bool CMageChatAgent::JoinGameChannel() {
    if (!m_dispatcher.JoinChannel()) return false;
    Log("CHATAGENT: Dialog is ready for connection", 6);
    m_dialogReady = true;
    // A set-up that never completes ends, whichever step is missing.
    m_host.SetLaunchTimer(kLaunchTimeoutMs);
    // Tells OnInit that the timer is already running, so that an arriving init doesn't start the
    // wait afresh.
    m_timerSet = true;
    return true;
}

void CMageChatAgent::OnMessage(CMsg* msg, int source) {
    if (!msg) return;
    switch (msg->GetType()) {
        // The type number alone doesn't prove the class, so each cast is checked and a message
        // whose object doesn't match its number is dropped.
        case MsgType::Socks:
            if (auto* socks = dynamic_cast<CSocksMsg*>(msg)) OnSocks(*socks);
            break;
        case MsgType::Notice:
            if (auto* notice = dynamic_cast<CNoticeMsg*>(msg)) OnNotice(*notice);
            break;
        case MsgType::Chat:
            if (auto* chat = dynamic_cast<CChatMsg*>(msg)) OnChat(*chat, source);
            break;
        case MsgType::Peep:
            if (auto* peep = dynamic_cast<CPeepMsg*>(msg)) OnPeep(*peep, source);
            break;
        case MsgType::Init:
            if (auto* init = dynamic_cast<CInitMsg*>(msg)) OnInit(*init, source);
            break;
        case MsgType::Ready: OnReady(); break;
        default: break;
    }
}

void CMageChatAgent::OnSocks(const CSocksMsg& msg) {
    switch (msg.m_kind) {
        case CSocksMsg::kClosing: Log("CHATAGENT: CMageChatAgent got CSocksMsg of type SOCKET_CLOSING!", 4); break;
        case CSocksMsg::kJoined:
            Log("CHATAGENT: CMageChatAgent got CSocksMsg(IRC_JOIN) : " + msg.m_nick + " joined channel", 5);
            // The stored peep is kept after sending, so a later JOIN sends it again; a side that
            // already has one drops the repeat in OnPeep. Passing false also delivers it to the
            // local agents, which is how the challenger's own OnPeep comes to run with source -1.
            if (m_peep) {
                try {
                    m_dispatcher.Send(m_peep.get(), false);
                } catch (const DispatcherException& e) {
                    Log("Caught DispatcherException trying to send PeepMsg: " + e.GetText(), 1);
                }
            } else if (m_host.LocalIsFirstSeat()) {
                Log("CHATAGENT: Challenger received JOIN before m_peepmsg set!", 1);
            }
            break;
        case CSocksMsg::kLeft:
            Log("CHATAGENT: CMageChatAgent got CSocksMsg(IRC_PART) : " + msg.m_nick + " left channel", 5);
            break;
        default: Log("CHATAGENT: ****GLITCH: Huh? CMageChatAgent got CSocksMsg of type NONE.", 2); break;
    }
}

void CMageChatAgent::OnNotice(const CNoticeMsg& msg) {
    // Taken before any box opens: m_alive is a member, so once the agent is gone only this local
    // copy can still be asked.
    const std::weak_ptr<bool> alive = m_alive;
    switch (msg.m_kind) {
        case CNoticeMsg::kChat: {
            // Creature flag 1 with source -1 lets the line keep the service's name and the
            // creature colour, both of which OnChat takes away from an opponent's line.
            CMageChatMsg chat(msg.m_text, kCentralName, 1);
            OnChat(chat, -1);
            break;
        }
        case CNoticeMsg::kBox: m_host.ShowBox(msg.m_text); break;
        case CNoticeMsg::kEndDuel:
            // A duel that is already over gets no second box and no second return to the lobby.
            // The flag is set before the box, so a notice arriving while it is open stops here
            // too.
            if (m_host.IsGameOver()) break;
            m_host.SetGameOver();
            m_host.ShowBox(msg.m_text);
            if (alive.expired()) break;
            m_host.ReturnToLobby();
            break;
        // Unlike the end of a duel, this goes ahead even when the game is already over, since the
        // program still has to close.
        case CNoticeMsg::kEndProgram:
            m_host.SetGameOver();
            m_host.ShowBox(msg.m_text);
            if (alive.expired()) break;
            m_host.CloseProgram();
            break;
        default: break;
    }
}

void CMageChatAgent::OnChat(const CChatMsg& msg, int source) {
    const auto* mage = dynamic_cast<const CMageChatMsg*>(&msg);
    // A plain CChatMsg has no creature field and counts as 0, an ordinary speaker.
    int creature = mage ? mage->m_creature : 0;
    std::string name = msg.m_name;
    // The opponent speaks under its own name only: never as a creature or the service.
    if (source != -1) {
        name = m_host.OpponentName();
        creature = 0;
    }
    if (creature && name == " ") name.clear();
    AddToChatter(name, msg.m_text, source == -1, creature, true);
}

// Takes the first peep only: loads the house pictures, then, if it came from the opponent, answers
// with an init. A peep that arrives before the dialog is ready is logged but still handled.
void CMageChatAgent::OnPeep(const CPeepMsg& msg, int source) {
    if (!m_dialogReady) {
        if (!m_gotPeep || !m_gotInit)
            Log("CHATAGENT: Got peep before we were ready to join channel!", 1);
        else
            Log("CHATAGENT: Got peep after handshake completed, this is probably a bot or sysop joining the channel",
                3);
    }
    if (m_gotPeep) {
        Log("CHATAGENT: Got redundant peep", 6);
        return;
    }
    if (m_host.DeckIsEmpty())
        Log("CHATAGENT: ****GLITCH: Error -- we should get no messages until the deck is initialized!", 2);
    // Set before the answer goes out, so a repeated peep can't produce a second init with another
    // seed.
    m_gotPeep = true;
    Log("CHATAGENT: Got peep " + msg.m_greeting + " : house " + std::to_string(msg.m_house), 6);
    // The peep carries the first seat's house, and the neutral side 0 takes the same one; seat 2
    // gets its pictures from the init.
    m_host.LoadHousePictures(1, msg.m_house);
    m_host.LoadHousePictures(0, msg.m_house);
    if (source == -1) {
        Log("CHATAGENT: Got local peep, just set house", 6);
        return;
    }
    // The constructor picks the seed here. Send with false also hands this object to the local
    // agents, so the challenged side passes through OnInit with the very seed the opponent
    // receives.
    CInitMsg init(m_host.OwnName(), m_host.DeckHouse());
    Log("CHATAGENT: Sending init", 6);
    try {
        m_dispatcher.Send(&init, false);
    } catch (const DispatcherException&) {
        Log("Caught DispatcherException trying to send InitMsg", 1);
        const std::weak_ptr<bool> alive = m_alive;
        m_host.ShowBox("Can't send message to server");
        if (alive.expired()) return;
    }
    AddToChatter("", msg.m_greeting, false, 0, false);
}

void CMageChatAgent::OnInit(const CInitMsg& msg, int source) {
    // One init per duel: another would re-seed one computer only.
    if (m_started || m_gotInit) {
        Log("CHATAGENT: ****GLITCH: second init ignored", 2);
        return;
    }
    if (!m_dialogReady) Log("CHATAGENT: Error! Got init, but dialog isn't ready.", 1);
    const std::weak_ptr<bool> alive = m_alive;
    // Both programs must reckon with the same spell costs or their boards would drift apart. A
    // mismatch leaves before m_gotInit is set, so a ready that follows can't start the game.
    if (msg.m_checksum != SpellCostChecksum()) {
        m_host.ShowBox("You and your opponent have incompatible versions of Orvalis. This game cannot be launched.");
        if (alive.expired()) return;
        m_host.ReturnToLobby();
        return;
    }
    m_seed = msg.m_seed;
    Log(std::string("CHATAGENT: Got ") + (source == -1 ? "local" : "remote") + " init " + msg.m_greeting +
            " : seed " + std::to_string(msg.m_seed) + ", house " + std::to_string(msg.m_house),
        6);
    m_host.LoadHousePictures(2, msg.m_house);
    m_gotInit = true;
    // Ready may overtake init. If it did, the start falls to this call; otherwise OnReady will do
    // it when ready comes in.
    if (m_gotReady) {
        StartGame();
        if (alive.expired()) return;
    } else if (!m_timerSet) {
        m_host.SetLaunchTimer(kLaunchTimeoutMs);
        m_timerSet = true;
    }
    // Only the opponent's greeting is shown; the local copy of an own init adds no line.
    if (source != -1) AddToChatter("", msg.m_greeting, false, 0, false);
}

// The counterpart of OnInit: records ready and starts the game only if the init is in, as
// StartGame needs its seed.
void CMageChatAgent::OnReady() {
    if (m_started || m_gotReady) {
        Log("CHATAGENT: ****GLITCH: second ready ignored", 2);
        return;
    }
    Log("Got ready msg", 6);
    m_gotReady = true;
    if (m_gotInit) {
        const std::weak_ptr<bool> alive = m_alive;
        StartGame();
        if (alive.expired()) return;
    }
    // Creature 1 gives the line the creature colour, and the last argument keeps it silent.
    AddToChatter("", "Starting game", true, 1, false);
}

// Timer and flags are settled before the host is called, because that call may not return to a
// living agent. With m_started set, a further init or ready is ignored from then on.
void CMageChatAgent::StartGame() {
    m_host.KillLaunchTimer();
    m_timerSet = false;
    Log("CHATAGENT: Received init, received ready, dlg was ready for connection: called OnConnect()", 6);
    m_started = true;
    m_dialogReady = false;
    m_host.StartGame(m_seed);
}

// Names the step that failed: with init in but no ready, for example, it ends in "missing
// MSG_READY, got MSG_INIT".
std::string CMageChatAgent::LaunchReport() const {
    return ":Gamestart failure in channel " + m_host.ChannelName() + ", as player " + m_host.OwnName() +
           ", waiting for opponent " + m_host.OpponentName() + ": " + (m_gotReady ? "got" : "missing") +
           " MSG_READY, " + (m_gotInit ? "got" : "missing") + " MSG_INIT";
}

// Stops the timer first so that it can't fire again while the box is open, then reports and goes
// back to the lobby. If the window is already gone, nothing is done.
void CMageChatAgent::LaunchTimeout() {
    if (!m_host.WindowExists()) return;
    m_host.KillLaunchTimer();
    m_timerSet = false;
    m_host.EndWaitCursor();
    const std::weak_ptr<bool> alive = m_alive;
    m_host.ShowBox("Could not launch game: bad game setup");
    if (alive.expired()) return;
    const std::string report = LaunchReport();
    Log(report, 1);
    // Only the IRC dispatcher has a server socket to report through; with another kind, or a login
    // that is no longer registered, the report stays in the local log.
    auto* game = dynamic_cast<QM_IRC_Dispatcher*>(&m_dispatcher);
    QM_IRCSock* socket = game ? game->GetSocket() : nullptr;
    if (socket && socket->ConnectStatus == QM_IRCSock::kRegistered)
        socket->SendChannelLine("", "#LaunchErr", report, false, true);
    m_host.ReturnToLobby();
}

// Filters the words, lets ApplyEmote split the result into a name line and a text line, and adds
// the pieces in that order. The creature flag, when set, overrides the seat's colour.
void CMageChatAgent::AddToChatter(const std::string& name, const std::string& text, bool local, int creature,
                                  bool sound) {
    bool emote = false;
    std::string nameLine;
    std::string textLine;
    QM_Misc::ApplyEmote(false, name, QM_Misc::FilterWords(text), emote, nameLine, textLine);
    Log("CHATAGENT: Adding '" + textLine + "' to chatter local=" + std::to_string(local ? 1 : 0) +
            ", creature=" + std::to_string(creature) + ", sound=" + std::to_string(sound ? 1 : 0),
        6);
    // A name line of just ": " means there is no speaker, as with greetings, and is left out. For
    // an emote the text piece is left out instead.
    if (nameLine != ": ") AddLine(nameLine, true, local, creature);
    if (!emote) AddLine(textLine, false, local, creature);
    // The local player's own lines stay silent; creatures and the opponent are heard. The rfind
    // from position 0 is a prefix test that picks the special sound.
    if (sound && (creature || !local)) m_host.PlayChatSound(nameLine.rfind("Gibbon-Lord", 0) == 0);
}

void CMageChatAgent::AddLine(const std::string& line, bool isName, bool local, int creature) {
    if (!m_host.WindowExists()) {
        Log("CHATAGENT: ****GLITCH: Tried to call AddToChatter with invalid rtf HWND", 2);
        return;
    }
    CChatAgentHost::Colour colour = kCreatureColour;
    if (!creature) {
        // True when the speaker holds the first seat, whoever is looking. On the second seat's
        // screen an own line gives true == false, so the second colour; the opponent's gives false
        // == false, so the first. Both screens thus agree on the colours.
        const bool firstSeat = local == m_host.LocalIsFirstSeat();
        colour = firstSeat ? kFirstSeatColour : kSecondSeatColour;
    }
    m_host.AddChatPiece(isName ? line : line + "\r\n", isName, colour);
}
