/*
 * Carries a duel's messages over an IRC channel and feeds incoming lines to the registered agents.
 * Connect logs in and JoinChannel must follow before Send accepts a message on that connection.
 * Send formats a message into line bodies, writes them to the channel and then, unless told not
 * to, delivers it locally with source -1. HandleLine goes the other way: it checks the sender,
 * joins the parts and dispatches the finished message with source 0. Without a socket, Send still
 * works and reaches the local agents alone, as in a training game.
 */
#include "game/lobby/game_dispatcher.h"

#include "common/log.h"
#include "common/server_line.h"
#include "game/lobby/chat_msgs.h"
#include "game/lobby/lobby_connection.h"

namespace {

void Glitch(const std::string& text) { QM_Misc::Log("****GLITCH: " + text, 2); }

constexpr const char* kLostText = "Lost the connection to the game server.";
constexpr const char* kUnsentText = "Game socket lost; a message of the duel could not be sent";

}  // namespace

void CDispatcherSocket::OnLine(const std::string& line) { m_owner.OnLine(line); }

// The base class handles the break only if the login never finished or the owner has no lost
// handler to tell.
void CDispatcherSocket::OnConnectionBroken(int statusBefore) {
    // A login that breaks is told by Connect; a duel's connection that breaks, by the duel.
    if (statusBefore == kRegistered && m_owner.OnConnectionBroken()) return;
    QM_IRCSock::OnConnectionBroken(statusBefore);
}

QM_IRC_Dispatcher::QM_IRC_Dispatcher() : m_service(kServiceNick) {}

QM_IRC_Dispatcher::~QM_IRC_Dispatcher() { Close(); }

// This dispatcher works through a server channel only, so both direct modes refuse by throwing.
void QM_IRC_Dispatcher::ConnectDirect(const std::string&, int) { throw DispatcherException("Bad dispatcher type", 3); }

void QM_IRC_Dispatcher::ListenDirect(const std::string&, int) { throw DispatcherException("Bad dispatcher type", 3); }

// Gives exactly one leading '#', however many came in: "duel" and "##duel" both become "#duel",
// and an empty name becomes "#".
std::string QM_IRC_Dispatcher::ChannelName(const std::string& channel) {
    const std::size_t first = channel.find_first_not_of('#');
    return "#" + (first == std::string::npos ? std::string() : channel.substr(first));
}

// Drops an earlier connection and its state, then logs in. The channel and nick are stored only on
// success; on failure the socket is closed and false comes back, with nothing joined.
bool QM_IRC_Dispatcher::Connect(const std::string& host, int port, const std::string& ownName,
                                const std::string& password, const std::string& channel,
                                const std::string& realName) {
    if (m_socket) Close();
    m_joined = false;
    m_lostReported = false;
    // Nothing half-received in an earlier duel may join this duel's messages.
    m_assemblers.Clear();
    m_socket = new CDispatcherSocket(*this);
    // The game server's login carries no real name (USER then sends one blank): the duel's
    // other seat has no use for one, whatever the caller hands over.
    (void)realName;
    const int result =
        m_socket->Connect(ownName, ownName, std::string(), password, host, port, true, kConnectTimeoutSeconds);
    if (result != QM_IRCSock::kConnectOk) {
        Close();
        return false;
    }
    m_channel = ChannelName(channel);
    m_ownNick = ownName;
    return true;
}

// A failed join also closes the socket, so false means a new Connect is needed before another try.
bool QM_IRC_Dispatcher::JoinChannel() {
    if (m_socket && m_socket->JoinChannel(m_channel)) {
        m_joined = true;
    } else {
        Close();
    }
    return m_joined;
}

// Can be called repeatedly, as a missing socket is skipped. PART goes out only on a registered
// connection, and before the socket closes, since it needs the line. Clearing m_socket makes
// OnLine ignore lines that still come in.
void QM_IRC_Dispatcher::Close() {
    QM_Misc::Log("Closing dispatcher socket", 6);
    if (m_socket) {
        if (m_socket->ConnectStatus == QM_IRCSock::kRegistered) {
            m_socket->SendLine("PART " + m_channel + " :Closing game socket");
            m_socket->Close();
        }
        m_socket->SafeDelete();
        m_socket = nullptr;
    }
    m_joined = false;
    m_assemblers.Clear();
}

std::string QM_IRC_Dispatcher::GetLocalAddress() {
    if (!m_socket) return {};
    const auto address = m_socket->localAddress();
    return address ? address->address : std::string();
}

bool QM_IRC_Dispatcher::IsConnected() {
    return m_socket && m_socket->ConnectStatus == QM_IRCSock::kRegistered;
}

// The result tells the socket whether the loss was taken care of here; without a handler it is
// false and the base class acts.
bool QM_IRC_Dispatcher::OnConnectionBroken() {
    if (!m_lost) return false;
    ReportLost("Game socket closed by the server or the network");
    return true;
}

void QM_IRC_Dispatcher::ReportLost(const char* why) {
    QM_Misc::Log(why, 1);
    if (m_lostReported) return;
    // Set before the handler runs, so a further loss reported from inside it is only logged.
    // Connect clears it for the next duel.
    m_lostReported = true;
    if (m_lost) m_lost(kLostText);
}

// Has three outcomes besides success: a broken socket is reported as lost, an unjoined channel or
// null message is only logged, and a message that can't be formatted throws to the caller.
void QM_IRC_Dispatcher::Send(CMsg* msg, bool noLocalDispatch) {
    const bool connected = IsConnected();
    if (!msg) {
        QM_Misc::Log("NULL pMsg in QM_IRC_Dispatcher::Send!", 1);
        return;
    }
    // A duel whose socket broke must not look like a training game: the message would
    // only reach the local agents and the duel would wait for ever.
    if (m_socket && !connected) {
        ReportLost(kUnsentText);
        return;
    }
    if (connected && !m_joined) {
        QM_Misc::Log("Trying to QM_IRC_Dispatcher::Send with no channel joined!", 3);
        return;
    }
    // The room for a body depends on the channel name's length and the socket's relay allowance;
    // without a connection the allowance counts as 0.
    const int budget =
        GameLines::LineBudget(connected, m_channel.size(), connected ? m_socket->GetRelayAllowance() : 0);
    std::vector<std::string> bodies;
    try {
        // Formatting comes before the first line is sent, so a refused message leaves nothing
        // half-sent on the channel. It also runs without a connection, so the refusal applies
        // there too.
        bodies = GameLines::FormatBodies(*msg, budget);
    } catch (const DispatcherException& e) {
        QM_Misc::Log("Refused to send a message of type " + std::to_string(msg->GetType()) + ": " + e.GetText(), 1);
        throw;
    }
    if (bodies.empty()) return;
    if (connected) {
        for (const std::string& body : bodies) {
            // A failure part-way ends the whole message: the remaining bodies are not sent and the
            // local agents don't get it, even if earlier bodies went out.
            if (!m_socket->SendChannelLine("G", m_channel, body, msg->IsEnciphered(), false)) {
                ReportLost(kUnsentText);
                return;
            }
        }
    }
    // Local agents come last, so they act only on a message whose lines were all accepted by the
    // socket.
    if (!noLocalDispatch) DispatchMsg(msg, -1);
}

void QM_IRC_Dispatcher::OnLine(const std::string& line) {
    if (!m_socket) {
        QM_Misc::Log("Received message after socket deletion, ignoring it.", 4);
        return;
    }
    // Copied rather than referred to, because a handler reached from HandleLine may close the
    // socket while the key is still in use.
    const std::string key = m_socket->GetSessionKey();
    HandleLine(line, &key, m_socket->GetNick());
}

// Lines that aren't game lines can still matter as JOIN, PART, QUIT or NOTICE from a user; the
// rest are dropped. A game line must carry tag "G", come from another nick, have a readable header
// and pass the sender check before its parts are collected.
void QM_IRC_Dispatcher::HandleLine(const std::string& line, const std::string* sessionKey,
                                   const std::string& ownNick) {
    const CGameLine gameLine(line, sessionKey);
    if (!gameLine.IsValid()) {
        const CServerLine serverLine(line);
        if (serverLine.GetPrefix().kind != CLinePrefix::kUser) return;
        const std::string& command = serverLine.GetCommand();
        const std::string& nick = serverLine.GetSenderNick();
        if (command == "JOIN" || command == "PART" || command == "QUIT") {
            // PART and QUIT are told to the agents alike, as a player who left. The message lives
            // on the stack, so agents must not keep its address.
            CSocksMsg socks(command == "JOIN" ? CSocksMsg::kJoined : CSocksMsg::kLeft, nick);
            DispatchMsg(&socks, -1);
        } else if (command == "NOTICE") {
            const CNoticeLine notice(line);
            if (!notice.IsValid()) return;
            // Notices can end the duel or close the program, so only those from the service's nick
            // are passed on.
            if (!GameLines::SameNick(nick, m_service)) {
                Glitch("notice from " + EscapeToken(nick) + " ignored");
                return;
            }
            CNoticeMsg msg(notice.GetNoticeTarget(), notice.GetText(), notice.GetKind());
            DispatchMsg(&msg, -1);
        }
        return;
    }
    if (gameLine.GetTag() != "G") return;
    if (!m_joined)
        Glitch("It's distinctly odd that we're getting game msgs without being connected to a channel!");
    const std::string& sender = gameLine.GetSenderNick();
    // Sent messages were delivered locally already; an echo would deliver them twice.
    if (sender == ownNick) {
        QM_Misc::Log("Echo of an own game line ignored", 5);
        return;
    }
    int type = 0;
    int count = 0;
    std::vector<std::string> parts;
    // Each sender has its own assembler, so lines from two senders that arrive interleaved don't
    // mix. A broken header discards what that sender had half-delivered.
    CLineAssembler& assembler = m_assemblers.For(sender);
    if (!GameLines::ParseBody(gameLine.GetBody().GetText(), type, count, parts)) {
        Glitch("Error processing line from server: broken header; line: " + EscapeToken(line.substr(0, 80)));
        assembler.Reset();
        return;
    }
    // Checked before Feed, so a refused line adds nothing to a message being put together.
    if (!GameLines::AcceptsSender(type, sender, m_opponent, m_service)) {
        Glitch("game message of type " + std::to_string(type) + " from " + EscapeToken(sender) + " refused");
        return;
    }
    CTokenList tokens(CTokenList::kRead);
    // A message in several lines ends here until its last part arrives; only then does tokens hold
    // the whole of it.
    if (assembler.Feed(type, count, parts, tokens) != CLineAssembler::kComplete) return;
    // CreateMsg hands over ownership, so the message is deleted once dispatching is done.
    std::unique_ptr<CMsg> msg(CreateMsg(type));
    if (!msg) {
        Glitch("Error parsing line from server: " + EscapeToken(line.substr(0, 80)) + "; couldn't create CMsg");
        return;
    }
    msg->Tokens(&tokens);
    // Source 0 rather than -1 marks the message as coming from outside; the chat agent relies on
    // that to replace the speaker's name and to answer a peep.
    DispatchMsg(msg.get(), 0);
}
