/*
 * Plays the local player's part in the lobby: chat, challenges between two players and the start
 * of a duel. OnGameLine splits a received line into keyword and text, and HandleKeyword acts on
 * it, for challenges according to m_state; answers leave through SendPrivMsg. A challenge goes
 * from kChallenging on one side and kAnswering on the other to kAccepted, and the server's PLAY
 * then posts LaunchGame, which closes this connection. The view may be null, and a message box it
 * shows may end with this object destroyed, so handlers look at m_alive before they go on.
 */
#include "game/lobby/lobby_connection.h"

#include <algorithm>
#include <cstdio>

#include "common/log.h"
#include "common/registry.h"
#include "common/server_line.h"
#include "common/text_utils.h"

using QM_Misc::Log;

namespace {

// The arguments pass through C varargs, so strings have to be given as c_str().
std::string Format(const char* format, auto... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string out(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

// Line ends (and other control characters) would split a line on the wire.
std::string WithoutControls(std::string text) {
    // Where char is signed, the bytes of UTF-8 letters are negative; the c >= 0 test keeps them
    // from being taken for control characters.
    std::replace_if(text.begin(), text.end(), [](char c) { return c >= 0 && c < 0x20; }, ' ');
    return text;
}

// The first empty token marks the end, so the result holds no empty words and empty text gives an
// empty list.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    CTokenizer tokens(text, " ");
    for (int i = 0;; ++i) {
        std::string w = tokens.GetToken(i);
        if (w.empty()) return words;
        words.push_back(std::move(w));
    }
}

// Looks at the first four characters only, so longer nicks with this beginning count too.
// OnUserJoined keeps them out of the view's user list.
bool IsServerNick(const std::string& nick) { return nick.size() >= 4 && SameNick(nick.substr(0, 4), "qorx"); }

}  // namespace

std::string EscapeKeywordText(const std::string& text) {
    // Control characters are replaced before escaping, so the receiver gets blanks in their place
    // after unescaping.
    return QM_Misc::Escape(WithoutControls(text), QM_Misc::kKeywordEscape);
}

std::string UnescapeKeywordText(const std::string& text) { return QM_Misc::Unescape(text, QM_Misc::kKeywordEscape); }

CLobbyConnection::CLobbyConnection(CLobbyView* view) : m_view(view) {}

// m_alive turns false first, so that a posted launch or a handler still waiting behind a box finds
// the object gone. Callbacks that Close or ClearRealms set off then meet a null view and do
// nothing to it.
CLobbyConnection::~CLobbyConnection() {
    *m_alive = false;
    m_view = nullptr;  // the owner may be going: it hears nothing more
    Close();
    ClearRealms();
}

CRealmUser* CLobbyConnection::GetLocalUser() { return m_view ? m_view->GetLocalUser() : nullptr; }

std::string CLobbyConnection::GetPassword() { return m_view ? m_view->GetPassword() : std::string(); }

void CLobbyConnection::Redraw() {
    if (m_view) m_view->Redraw();
}

// Code that assigns m_state directly has to call Redraw itself for the screen to follow.
void CLobbyConnection::SetState(int state) {
    m_state = state;
    Redraw();
}

// A partner counts as ranked unless the current realm lists them with a rating below 1; someone
// not found there stays ranked. OnPlay uses the result to decide whether the duel is ranked.
void CLobbyConnection::SetPartner(const std::string& nick) {
    m_partner = nick;
    m_partnerRanked = true;
    if (const CRealm* realm = GetCurrentRealm())
        if (const CRealmUser* user = realm->FindUser(nick); user && user->record.Rating() < 1) m_partnerRanked = false;
    Redraw();
}

// Callers pass plain text: the escaping is done here and undone by OnGameLine. False means that
// there is no connection, no local player, or that the line could not be sent.
bool CLobbyConnection::SendPrivMsg(const std::string& keyword, const std::string& target, const std::string& text) {
    if (!IsOnline()) {
        Log("No socket in SendPrivMsg!", 1);
        return false;
    }
    if (!GetLocalUser()) {
        Log("No local player in SendPrivMsg!", 1);
        return false;
    }
    return SendLine(BuildGameLine(target, keyword, EscapeKeywordText(text), nullptr));
}

// A leading "#" sends the text to the channel named after the product, with a copy to our own
// nick. Otherwise whisper mode decides between the selected user and the realm. Mode and selection
// are read once, so all pieces of a long text are treated alike.
void CLobbyConnection::SendChat(const std::string& input) {
    CRealm* realm = GetCurrentRealm();
    if (!realm || !m_view) return;
    std::string text = WithoutControls(input);
    const bool channel = !text.empty() && text.front() == '#';
    if (channel) text.erase(0, 1);
    const std::string me = LocalNick();
    const bool whisper = m_view->IsWhisperMode();
    const std::string selected = m_view->GetSelectedUser();
    auto sendPiece = [&](const std::string& piece) {
        if (channel) {
            const std::string target = "#" + QM_Misc::GetProductName();
            SendLine(BuildGameLine(target, "", piece, nullptr));
            SendLine(BuildGameLine(me, "", piece, nullptr));
            ShowChatLine("#", piece, false);
            return;
        }
        if (whisper && !selected.empty()) SendPrivMsg(lobby_kw::kWhisper, selected, piece);
        else if (!whisper) SendPrivMsg(lobby_kw::kChat, realm->name, piece);
        ShowChatLine(me, piece, whisper);
    };
    // Cuts at the last blank within the limit, or at the limit itself when there is none. With a
    // limit of 10, "hello big world" has its last usable blank at 9: "hello big" is sent and "
    // world" remains, blank included. A blank at position 0 must not count as a cut, because the
    // piece would be empty, nothing would be erased and the loop would not end.
    while (text.size() > kChatPiece) {
        std::size_t cut = text.rfind(' ', kChatPiece - 1);
        if (cut == std::string::npos || cut == 0) cut = kChatPiece;
        sendPiece(text.substr(0, cut));
        text.erase(0, cut);
    }
    sendPiece(text);
}

// The challenge is addressed to the whole realm with the nick as its text, and each client
// compares that nick with its own. The state is assigned before SetPartner because that call
// redraws.
bool CLobbyConnection::Challenge(const std::string& nick) {
    CRealm* realm = GetCurrentRealm();
    if (!realm || !m_view) return false;
    m_state = kChallenging;
    SetPartner(nick);
    return SendPrivMsg(lobby_kw::kChallenge, realm->name, nick);
}

// An empty nick stands for the current partner. Declining someone else leaves the running exchange
// as it is.
void CLobbyConnection::Respond(bool accept, const std::string& nickOrPartner) {
    CRealm* realm = GetCurrentRealm();
    if (!realm || !m_view) return;
    const std::string nick = nickOrPartner.empty() ? m_partner : nickOrPartner;
    if (nick.empty()) return;
    if (accept) {
        m_state = kAccepted;
        // Accepting only starts a wait: the duel begins when the server sends PLAY. The launch
        // timer limits that wait, and OnPlay stops it.
        if (SendPrivMsg(lobby_kw::kAccept, realm->name, nick)) {
            m_view->SetWaitCursor(true);
            m_view->SetLaunchTimer(kLaunchTimerMs);
        } else {
            const std::weak_ptr<bool> alive = m_alive;
            m_view->ShowMessage("Problem sending acceptance", "");
            if (alive.expired() || !*alive.lock()) return;
            m_state = kIdle;
        }
    } else {
        // 0 marks the player's own refusal of the challenge being answered, 1 any other decline.
        // The receiver reads it as `automatic` and takes the state behind it as the reason.
        const int flag = SameNick(nick, m_partner) && m_state == kAnswering ? 0 : 1;
        SendPrivMsg(lobby_kw::kDecline, realm->name, Format("%s %d %d", nick.c_str(), flag, m_state));
        if (flag == 0) {
            m_state = kIdle;
            m_partner.clear();
        }
    }
    Redraw();
}

void CLobbyConnection::OnGameLine(const CGameLine& line) {
    if (!m_view || !IsOnline() || !line.IsValid()) return;
    const std::string& target = line.GetChannel();
    // Accepts lines to the realm we are in or to our own nick; those for another realm are
    // dropped.
    if (!IsCurrentRealm(target) && !SameNick(target, LocalNick())) return;
    std::string raw(TextFromToken(line.GetLine(), 3));
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.pop_back();
    if (!raw.empty() && raw.front() == ':') raw.erase(0, 1);
    // Only the first "_" separates, so "X_a_b" gives keyword "X" and text "a_b". Without one the
    // whole is the keyword and the text is empty.
    const std::size_t bar = raw.find('_');
    const std::string keyword = raw.substr(0, bar);
    const std::string text = bar == std::string::npos ? std::string() : UnescapeKeywordText(raw.substr(bar + 1));
    HandleKeyword(line.GetSenderNick(), target, keyword, text);
}

void CLobbyConnection::HandleKeyword(const std::string& sender, const std::string& target, const std::string& keyword,
                                     const std::string& text) {
    const std::string me = LocalNick();
    const std::vector<std::string> words = Words(text);
    // Challenges, acceptances and declines go to the whole realm, so their first word names the
    // player meant and the others ignore them.
    const bool toMe = !words.empty() && SameNick(words[0], me);
    const bool fromService = SameNick(sender, kServiceNick);
    // A box below runs its own loop: after each box, the handler goes on only with a connection
    // that is still there. The desktop's close and the lobby's own wait in the outer queue until
    // the main loop runs again, but the duel window's close is posted on the inner queue, which
    // the box's loop takes.
    const std::weak_ptr<bool> alive = m_alive;
    using namespace lobby_kw;
    // These can launch a game, end an exchange or close the program, so they count only when they
    // come from the service nick.
    if (keyword == kPlay || keyword == kTimeout || keyword == kVersion) {
        if (!fromService) {
            Log("****GLITCH: " + keyword + " from " + sender + " dropped: only the server sends it", 2);
            return;
        }
    }
    if (keyword == kChat || keyword == kWhisper) {
        ShowChatLine(sender, text, SameNick(target, me));
    } else if (keyword == kBrag) {
        if (CRealm* realm = GetCurrentRealm()) realm->UpdateUser(sender, text);
    } else if (keyword == kChallenge) {
        if (!toMe) return;
        // Has to come before the busy test below, which would send an automatic decline to the
        // very player whose challenge is still on the screen.
        if (m_state == kAnswering && SameNick(sender, m_partner)) {
            Log("Ignoring a repeated CHAL from " + sender, 3);
            return;
        }
        // The reply carries our state, from which the challenger's DeclineReason picks the words:
        // 2 reads "is busy issuing a challenge". A muted player gets the same automatic answer,
        // with no bell or question here.
        if (m_state != kIdle || m_view->IsMuted(sender)) {
            // An automatic decline: the running exchange, if any, stays as it is.
            if (CRealm* realm = GetCurrentRealm())
                SendPrivMsg(kDecline, realm->name, Format("%s %d %d", sender.c_str(), 1, m_state));
            return;
        }
        Log("Received challenge, about to play bell sound", 6);
        m_view->PlayBell();
        Log("Just played bell sound", 6);
        m_view->BringToTop();
        SetPartner(sender);
        SetState(kAnswering);
        m_view->OnChallengeReceived();
    } else if (keyword == kAccept) {
        if (!toMe) return;
        if (m_state == kChallenging) {
            if (!SameNick(sender, m_partner)) {
                Log("Ignoring an erroneous ACPT from " + sender, 3);
                return;
            }
            // Now both sides are in kAccepted and wait for the server's PLAY, each with its own
            // launch timer.
            m_state = kAccepted;
            m_view->SetWaitCursor(true);
            m_view->SetLaunchTimer(kLaunchTimerMs);
        } else {
            Log("Received an ACPT at a strange time...", 3);
        }
    } else if (keyword == kDecline) {
        if (!toMe) return;
        // A decline counts only while our own challenge is open, and only from the player
        // challenged or the service. A late one cannot disturb a newer exchange.
        if (m_state != kChallenging || !(SameNick(sender, m_partner) || fromService)) {
            Log("****GLITCH: DCLN from " + sender + " ignored in state " + std::to_string(m_state), 2);
            return;
        }
        // "bob 1 2" gives automatic 1 and state 2. "bob" alone keeps automatic 0, a plain refusal;
        // an unreadable second word gives 1, with state -1 if no third word follows.
        int automatic = 0, state = -1;
        if (words.size() > 1 && !ReadInt(words[1], automatic)) automatic = 1;
        if (words.size() > 2 && !ReadInt(words[2], state)) state = -1;
        // Idle before the box opens, so a challenge that arrives while it is on the screen is not
        // turned away as busy.
        m_state = kIdle;
        ShowDeclineReason(m_partner, automatic, state);
    } else if (keyword == kPlay) {
        OnPlay(words, target);
        if (m_launchPosted) return;
    } else if (keyword == kTimeout) {
        OnTimeout(words, text);
    } else if (keyword == kVersion) {
        int version = 0;
        // Only a number above our own has an effect; an equal, lower, missing or unreadable one is
        // passed over.
        if (!words.empty() && ReadInt(words[0], version) && version > QM_Misc::GetClientVersion()) {
            const std::string product = QM_Misc::GetProductName();
            m_view->ShowMessage(Format("The version of %s on your computer is out of date! Please download a new "
                                       "version. %s will now shut down.",
                                       product.c_str(), product.c_str()),
                                "");
            if (alive.expired() || !*alive.lock()) return;
            m_view->CloseMainWindow();
        }
    } else {
        return;
    }
    if (alive.expired() || !*alive.lock()) return;
    Redraw();
}

// The words are partner, one that is not used here, host, port and channel, and perhaps a sixth.
// "ann x host 7000 #duel7" gives edge 0; a sixth word, whatever it says, gives edge 1.
void CLobbyConnection::OnPlay(const std::vector<std::string>& words, const std::string& target) {
    int port = 0;
    // The count is tested first, so the indexes behind it exist, and ReadInt fills port before its
    // range is checked. The channel has 2 to 32 characters, "#" included.
    const bool wellFormed = words.size() >= 5 && ReadInt(words[3], port) && port > 0 && port <= 65535 &&
                            words[4].size() > 1 && words[4].size() <= 32 && words[4].front() == '#';
    if (m_state != kAccepted || !SameNick(target, LocalNick()) || !wellFormed || !SameNick(words[0], m_partner)) {
        Log("****GLITCH: PLAY ignored in state " + std::to_string(m_state) + (wellFormed ? "" : " (malformed)"), 2);
        return;
    }
    m_view->KillLaunchTimer();
    m_view->SetWaitCursor(false);
    const CRealm* realm = GetCurrentRealm();
    const CRealmUser* local = GetLocalUser();
    // Ranked needs all of these at once: a ranked realm, a partner not known to be unrated, and a
    // local player with a rating above 0. If the realm or the local player is missing, the duel is
    // unranked.
    const bool ranked = realm && realm->ranked && m_partnerRanked && local && local->record.Rating() > 0;
    const int edge = words.size() > 5 ? 1 : 0;
    // The launch closes this connection and its socket: not from inside the socket's own
    // receive handler.
    m_launchPosted = true;
    std::weak_ptr<bool> alive = m_alive;
    // Host and channel are captured as copies, because the words are gone when this runs. `this`
    // is used only after the weak pointer shows that the object still lives. Until then
    // m_launchPosted makes HandleKeyword return without a redraw.
    m_view->Post([this, alive, host = words[2], port, channel = words[4], edge, ranked] {
        const auto living = alive.lock();
        if (!living || !*living) return;
        m_launchPosted = false;
        LaunchGame(host, port, channel, edge, ranked);
    });
}

// The first word is the challenger, the second the player challenged; a line that names us as
// neither is ignored.
void CLobbyConnection::OnTimeout(const std::vector<std::string>& words, const std::string& text) {
    const std::string me = LocalNick();
    const bool first = !words.empty() && SameNick(words[0], me);
    const bool second = words.size() > 1 && SameNick(words[1], me);
    if (!first && !second) return;
    const std::weak_ptr<bool> alive = m_alive;
    if (first && m_state == kChallenging) {
        const std::string note = Format("Your challenge to %s has timed out", words.size() > 1 ? words[1].c_str() : "");
        Log("Bot says: " + note, 6);
        m_view->ShowMessage(note, "");
    } else if (second && m_state == kAnswering) {
        m_view->CloseChallengeQuestion();
        Log("Challenge to me timed out", 6);
    } else {
        Log(Format("****GLITCH: strange TIMEOUT %s while state = %d", text.c_str(), m_state), 3);
    }
    if (alive.expired() || !*alive.lock()) return;
    // Reached in the strange case as well: a timeout that names us ends the exchange in whatever
    // state it was, kAccepted included.
    m_view->KillLaunchTimer();
    m_state = kIdle;
}

void CLobbyConnection::OnNotice(const CNoticeLine& line) {
    if (!m_view || !IsOnline() || !line.IsValid()) return;
    if (!SameNick(line.GetSenderNick(), kServiceNick)) {
        Log("****GLITCH: NOTICE from " + line.GetSenderNick() + " dropped: only the server sends notices", 2);
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    // The kind says how far the notice goes: a chat line, a box, a box and then another screen, or
    // a box and then the end of the program. Unknown kinds are dropped without a log entry.
    switch (line.GetKind()) {
    case 0:
        ShowChatLine(line.GetSenderNick(), line.GetText(), false);
        break;
    case 1:
        m_view->ShowMessage(line.GetText(), "");
        break;
    case 2:
        m_view->ShowMessage(line.GetText(), "");
        if (alive.expired() || !*alive.lock()) return;
        m_view->SwitchToScreen(2);
        break;
    case 3:
        m_view->ShowMessage(line.GetText(), "");
        if (alive.expired() || !*alive.lock()) return;
        m_view->CloseMainWindow();
        break;
    default:
        break;
    }
}

// Preselects the realm whose description was stored as the last one used, and the first realm when
// none matches. An empty list gives -1.
void CLobbyConnection::OnRealmListEnd() {
    if (!m_view) return;
    std::vector<CLobbyView::RealmEntry> entries;
    const std::string last = QM_Misc::GetProfileString("UserInput", "LastRealm", "");
    int selected = GetRealms().empty() ? -1 : 0;
    for (const auto& realm : GetRealms()) {
        if (!last.empty() && SameNick(realm->description, last) && selected == 0)
            selected = static_cast<int>(entries.size());
        // Added after the comparison, so that entries.size() above is the index of this very
        // realm.
        entries.push_back({realm->name, realm->description});
    }
    m_view->ShowRealms(entries, selected);
}

void CLobbyConnection::JoinRealmNamed(const std::string& name) {
    CRealm* realm = FindRealm(name);
    if (!realm) return;
    // Holds until OnWhoEnd; a challenge that arrives before then is declined automatically, as the
    // state is not kIdle. An unknown realm name has returned above with the state unchanged.
    m_state = kConnecting;
    JoinRealm(realm);
    Redraw();
}

void CLobbyConnection::OnWhoEnd() { SetState(kIdle); }

void CLobbyConnection::OnConnectionLost() {
    Log("The lobby connection was ended by the server or the network", 3);
    if (m_view) {
        m_view->KillLaunchTimer();
        m_view->SetWaitCursor(false);
        // Done while m_state still tells whether a question is open; the state is replaced at the
        // end.
        if (m_state == kAnswering) m_view->CloseChallengeQuestion();
    }
    // No realm, user or socket is left to pass for a live lobby.
    Close();
    m_partner.clear();
    SetState(kClosed);
}

void CLobbyConnection::OnUsersCleared() {
    if (m_view) m_view->ClearUsers();
}

void CLobbyConnection::OnUserJoined(const CRealmUser& user) {
    if (!m_view) return;
    // The server's data about ourselves is copied into the view's local user, whose rating decides
    // in OnPlay whether a duel is ranked.
    if (SameNick(user.name, LocalNick())) {
        if (CRealmUser* local = GetLocalUser()) {
            local->info = user.info;
            local->record = user.record;
            local->icon = user.icon;
        }
    }
    if (!IsServerNick(user.name)) m_view->AddUser(user);
}

// If the partner leaves, an open exchange ends: a challenger is told, and someone still answering
// has the question taken away. In kAccepted nothing changes, and the wait for PLAY or the launch
// timer goes on.
void CLobbyConnection::OnUserLeft(const std::string& nick) {
    if (!m_view) return;
    if (!m_partner.empty() && SameNick(nick, m_partner)) {
        if (m_state == kChallenging) {
            const std::weak_ptr<bool> alive = m_alive;
            // 1 and -1 lead DeclineReason to its default text, "has left the Realm."
            ShowDeclineReason(nick, 1, -1);
            if (alive.expired() || !*alive.lock()) return;
            m_state = kIdle;
        } else if (m_state == kAnswering) {
            m_view->CloseChallengeQuestion();
            m_state = kIdle;
        }
    }
    m_view->RemoveUser(nick);
}

// `state` is the m_state of the client that declined, sent along as a number, so renumbering the
// states would change these texts for other clients. It counts only when `automatic` is not 0: 1
// and 4 give "busy responding to another challenge", while 0 and 4 give a plain refusal.
std::string CLobbyConnection::DeclineReason(const std::string& nick, int automatic, int state) {
    if (automatic == 0) return nick + " has declined your challenge";
    switch (state) {
    case 0: return nick + " is still connecting, please wait a moment";
    case 1: return nick + " has declined your challenge";
    case 2: return nick + " is busy issuing a challenge";
    case 3:
    case 4: return nick + " is busy responding to another challenge";
    default: return nick + " has left the Realm.";
    }
}

void CLobbyConnection::ShowDeclineReason(const std::string& nick, int automatic, int state) {
    if (m_view) m_view->ShowMessage(DeclineReason(nick, automatic, state), "");
}

void CLobbyConnection::LobbyLaunchTimeout() {
    if (!m_view) return;
    // Stopped before the box opens, as the box's own loop could otherwise let the timer fire
    // again.
    m_view->KillLaunchTimer();
    m_view->SetWaitCursor(false);
    const std::weak_ptr<bool> alive = m_alive;
    m_view->ShowMessage("Could not launch game: server timeout", "Network Error");
    if (alive.expired() || !*alive.lock()) return;
    m_view->SwitchToScreen(2);
}

// When ApplyEmote reports the line as complete, the prefix holds all of it and no rest is passed
// on. The icon stays -1 for a sender who is not in the current realm, such as the service.
void CLobbyConnection::ShowChatLine(const std::string& sender, const std::string& text, bool whispered) {
    // Who spoke is the nick the server gave, never what the line reads like.
    if (!m_view || m_view->IsMuted(sender)) return;
    bool complete = false;
    std::string prefix, rest;
    QM_Misc::ApplyEmote(whispered, sender, text, complete, prefix, rest);
    int icon = -1;
    if (const CRealm* realm = GetCurrentRealm())
        if (const CRealmUser* user = realm->FindUser(sender)) icon = user->icon;
    m_view->AddChat(prefix, complete ? std::string() : rest, complete, icon);
}

// False only when there is no view. Failures the player has been told about also return true, so
// true does not mean that a game runs.
bool CLobbyConnection::LaunchGame(const std::string& host, int port, const std::string& channel, int edge,
                                  bool ranked) {
    if (!m_view) return false;
    const std::string text = Format("Launching %s game with %s on %s:%d %s, edge = %d", ranked ? "ranked" : "unranked",
                                    m_partner.c_str(), host.c_str(), port, channel.c_str(), edge);
    Log(text, 5);
    // Set up while the lobby connection still stands: if this fails, the player stays in the
    // realm.
    if (!m_view->SetupNetworkGame(m_partner, edge, channel, ranked ? 1 : 0, host, port)) {
        Log("Couldn't set up game!", 1);
        m_view->ShowMessage("Can't configure game!", "");
        return true;
    }
    Close();
    QM_Misc::OpenLog("orvalis_log");
    // The launch text was logged above already; it is written again because OpenLog has been
    // called in between.
    Log("**** New game: " + text, 4);
    if (!m_view->StartNetworkGame()) {
        Log("Couldn't launch game!", 1);
        const std::weak_ptr<bool> alive = m_alive;
        m_view->ShowMessage("Can't launch game. Please try connecting again.", "");
        if (alive.expired() || !*alive.lock()) return true;
        // The lobby connection is closed by now, so a failed start cannot lead back to the realm
        // and the player has to connect again.
        m_view->SwitchToScreen(1);
    } else {
        m_view->SwitchToScreen(4);
    }
    return true;
}
