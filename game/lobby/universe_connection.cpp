/*
 * Logs in to a lobby server, asks for its realm list and mirrors the joined realm's users from the
 * lines the server sends. Connect tries servers through ConnectTo, which sends LIST after a login;
 * replies then reach OnLine by way of the socket and become realms, users or calls to the
 * subclass. m_currentRealm points into m_realms, so ClearRealms resets both. The socket and the
 * connection point at each other, and DeleteSocket cuts both links before letting the socket go.
 */
#include "game/lobby/universe_connection.h"

#include <cstdlib>
#include <new>

#include "common/config_download.h"
#include "common/log.h"
#include "common/server_line.h"
#include "platform/ui/control.h"
#include "platform/ui/message_box.h"

using QM_Misc::Log;
using QM_Misc::GetLobbyServer;
using QM_Misc::GetLobbyServerCount;
using QM_Misc::MoveLobbyServerToFront;

void CUniverseSocket::OnLine(const std::string& line) {
    if (m_owner) m_owner->OnLine(line);
}

void CUniverseSocket::OnConnectionBroken(int statusBefore) {
    QM_IRCSock::OnConnectionBroken(statusBefore);
    // A login that breaks is reported by the connection attempt that waits for it.
    if (m_owner && statusBefore == kRegistered) m_owner->OnConnectionLost();
}

// Close returns early when there is no socket, so the realms are cleared once more here. In a
// destructor the virtual ClearRealms and SendLine resolve to this class, not to a subclass.
CUniverseConnection::~CUniverseConnection() {
    Close();
    ClearRealms();
}

bool CUniverseConnection::SendLine(const std::string& line) { return m_socket && m_socket->SendLine(line); }

std::string CUniverseConnection::LocalNick() {
    if (m_socket && !m_socket->GetNick().empty()) return m_socket->GetNick();
    const CRealmUser* local = GetLocalUser();
    return local ? local->name : std::string();
}

// Rounds use time-outs of 6, 12 and 24 seconds; 48 ends the loop. From the second round on the
// player is asked before each attempt, so with two servers there are up to six attempts and four
// questions.
bool CUniverseConnection::Connect() {
    QM_Misc::RecheckLobbyServers();
    if (!GetLocalUser() || GetLobbyServerCount() < 1) return false;
    for (int timeout = 6, round = 0; timeout < 30; timeout *= 2, ++round) {
        for (int i = 0; i < GetLobbyServerCount(); ++i) {
            if (round > 0 && plat::messageBox(nullptr, "Couldn't connect to that server. Try another server?", {},
                                              plat::mb::YesNo) != plat::id::Yes)
                return false;
            int result = 0;
            if (ConnectTo(GetLobbyServer(i), timeout, result)) {
                MoveLobbyServerToFront(i);
                return true;
            }
            if (result == 1) return false;
        }
    }
    return false;
}

bool CUniverseConnection::ConnectTo(const CServerEntry& server, int timeoutSeconds, int& result) {
    DeleteSocket();
    m_socket = new (std::nothrow) CUniverseSocket(this);
    if (!m_socket) {
        const char* text = "Error: Can't allocate memory for socket connection. Your system may be low on memory.";
        Log(text, 1);
        plat::messageBox(nullptr, text, "Memory Error");
        result = 1;
        return false;
    }
    CRealmUser* local = GetLocalUser();
    const std::string name = local ? local->GetName() : std::string();
    const std::string billboard = local ? local->FormatInfo(true) : std::string();
    std::string password = GetPassword();
    const int status = m_socket->Connect(name, name, billboard, password, server.host, server.port, true, timeoutSeconds);
    std::fill(password.begin(), password.end(), '\0');
    // LIST goes out only once the socket counts as registered; its replies (321, 322, 323) fill
    // m_realms later through OnLine.
    if (status == QM_IRCSock::kConnectOk && m_socket->ConnectStatus == QM_IRCSock::kRegistered) {
        SendLine("LIST");
        return true;
    }
    if (status == QM_IRCSock::kConnectLoginFailed) result = 1;
    Log("Connection failed with status " + std::to_string(m_socket->ConnectStatus) + ", deleting socket", 4);
    DeleteSocket();
    return false;
}

// m_socket is cleared and the owner link cut before SafeDelete, so a line or a broken-connection
// call arriving during the deletion no longer reaches this object, and a nested call returns at
// once.
void CUniverseConnection::DeleteSocket() {
    if (!m_socket) return;
    CUniverseSocket* socket = m_socket;
    m_socket = nullptr;
    socket->Disown();
    socket->SafeDelete();
}

void CUniverseConnection::OnLine(const std::string& line) {
    const CServerLine server(line);
    const CLinePrefix prefix = server.GetPrefix();
    const std::string& command = server.GetCommand();
    const CTokenizer params = server.GetParams();
    if (prefix.kind == CLinePrefix::kServer) {
        const int number = std::atoi(command.c_str());
        switch (number) {
        case 315:
            if (IsCurrentRealm(params.GetToken(0))) OnWhoEnd();
            break;
        case 321:
            ClearRealms();
            break;
        case 322:
            OnListEntry(params.GetText());
            break;
        case 323:
            OnRealmListEnd();
            break;
        // An answer to the WHO sent by JoinRealm: token 4 is the nick, and the text from token 7
        // on is the user info. A user already listed is replaced.
        case 352:
            if (m_currentRealm && IsCurrentRealm(params.GetToken(0)))
                m_currentRealm->AddUser(params.GetToken(4), std::string(TextFromToken(params.GetText(), 7)));
            break;
        default:
            break;
        }
        return;
    }
    if (prefix.kind != CLinePrefix::kUser) return;
    if (command == "JOIN") {
        if (m_currentRealm && IsCurrentRealm(params.GetToken(0))) m_currentRealm->AddUser(prefix.nick, params.GetToken(1));
    } else if (command == "PART") {
        if (m_currentRealm && IsCurrentRealm(params.GetToken(0))) m_currentRealm->RemoveUser(prefix.nick);
    } else if (command == "QUIT") {
        // QUIT names no channel, so the nick is removed from the current realm without a channel
        // check.
        if (m_currentRealm) m_currentRealm->RemoveUser(prefix.nick);
    } else if (command == "PRIVMSG") {
        const CGameLine game(line, nullptr);
        OnGameLine(game);
    } else if (command == "NOTICE") {
        const CNoticeLine notice(line);
        OnNotice(notice);
    }
}

void CUniverseConnection::ClearRealms() {
    m_currentRealm = nullptr;
    m_realms.clear();  // each realm tells its listener its users are gone
}

// Token 0 is the channel and the text from token 2 on describes the realm; token 1 is skipped. One
// leading colon and trailing line ends and spaces are cut, since the last field CRealm reads is
// the U or R flag.
void CUniverseConnection::OnListEntry(const std::string& params) {
    const CTokenizer tokens(params, kServerLineSeparators);
    const std::string channel = tokens.GetToken(0);
    std::string text(TextFromToken(params, 2));
    if (!text.empty() && text.front() == ':') text.erase(0, 1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty() || channel.empty()) return;
    if (m_realms.size() >= kMaxRealms) {
        Log("****GLITCH: more than " + std::to_string(kMaxRealms) + " realms listed; " + channel + " dropped", 2);
        return;
    }
    auto realm = std::make_unique<CRealm>(channel, text, GetListener());
    if (realm->valid) m_realms.push_back(std::move(realm));
}

CRealm* CUniverseConnection::FindRealm(const std::string& name) const {
    for (const auto& r : m_realms)
        if (SameNick(r->name, name)) return r.get();
    return nullptr;
}

// Leaves the current realm before entering the new one; a null realm just leaves. Offline nothing
// changes, m_currentRealm included.
void CUniverseConnection::JoinRealm(CRealm* realm) {
    if (!IsOnline()) return;
    if (m_currentRealm) {
        SendLine("PART " + m_currentRealm->name);
        m_currentRealm->SetJoined(false);
    }
    // Set before JOIN and WHO go out, because OnLine drops their replies when the channel is not
    // the current realm.
    m_currentRealm = realm;
    if (!realm) return;
    realm->SetJoined(true);
    SendLine("JOIN " + realm->name);
    SendLine("WHO " + realm->name);
}

// A channel sent as the last parameter may carry a leading colon, so ":#one" matches a realm named
// "#one", in either letter case.
bool CUniverseConnection::IsCurrentRealm(const std::string& channel) const {
    if (!m_currentRealm) return false;
    std::string name = channel;
    if (!name.empty() && name.front() == ':') name.erase(0, 1);
    return SameNick(name, m_currentRealm->name);
}

void CUniverseConnection::Close() {
    Log("Closing universe socket", 6);
    if (!m_socket) {
        Log("Closing universe socket: Socket was already closed & deleted", 2);
        return;
    }
    if (m_socket->ConnectStatus != QM_IRCSock::kRegistered) {
        Log("Closing universe socket with ConnectStatus " + std::to_string(m_socket->ConnectStatus), 5);
    } else if (m_currentRealm) {
        // PART needs both the realm's name and a live socket, so it precedes ClearRealms and the
        // close below.
        SendLine("PART " + m_currentRealm->name);
        m_currentRealm->SetJoined(false);
    } else {
        Log("Closing universe socket: connected, but no realm to depart from", 4);
    }
    ClearRealms();
    if (m_socket->ConnectStatus != QM_IRCSock::kClosedByClient) m_socket->Close();
    DeleteSocket();
}
