// The lobby part of the lobby server: realms, their users and records, chat, whispers and
// the challenge exchange that ends in PLAY.
//
//   LIST                      321, 322 "<#realm> <users> :<topic>" a realm, 323
//   JOIN <#realm>             ":<nick>!<nick>@orvalis JOIN <#realm> <info>" to every member
//   WHO <#realm>              352 "<#realm> <nick> orvalis orvalis <nick> H :0 <info>" a member, 315
//   PART <#realm>, QUIT       PART or QUIT to the members
//   PRIVMSG <to> :<KW>_<text> CHAT to the other members, WHSP to the named user, CHAL, ACPT
//                             and DCLN only to the player the text names
//
// Only the service nick sends PLAY, TIMEOUT, VERSION and notices; the same lines from a
// user are dropped here.
#include <algorithm>
#include <cstdio>
#include <map>

#include "common/server_config.h"
#include "common/text_utils.h"
#include "platform/gfx/text.h"
#include "server/lobby_internal.h"
#include "server/store.h"

namespace orv_server {

using namespace lobby_detail;

namespace {

// ServicePrivmsg and ServiceNotice put this before their lines; the 322, 352 and 315 replies carry
// kServerName instead.
constexpr const char* kServicePrefix = ":qorxCentral!service@orvalis";
// Counted in bytes of the unescaped text, so the escaped billboard that goes out can be longer.
constexpr std::size_t kMaxBillboard = 150;
// A duel whose start waits for the store is tried this often, for this long: well within the
// minute the programs wait for PLAY.
constexpr std::chrono::milliseconds kStartRetry{500};
constexpr std::chrono::seconds kStartPatience{30};

// The limits count the "#", so "#" alone fails and 31 more characters are the most. Blanks and "~"
// are refused because SplitCommand ends a name at a blank and ReadRealms splits its lines at "~".
bool IsRealmName(std::string_view name) {
    if (name.size() < 2 || name.size() > 32 || name.front() != '#') return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Joins both descriptions and the type letter with "~": "#Ranked" of the default realms gives
// "Ranked Realm~Duels here count for the ranking~R", apart from what Escape changes.
std::string Topic(const RealmConfig& r) {
    return QM_Misc::Escape(r.description, QM_Misc::kRealmEscape) + "~" +
           QM_Misc::Escape(r.secondDescription, QM_Misc::kRealmEscape) + "~" + (r.ranked ? "R" : "U");
}

// Without a blank after the word, find gives npos and the count becomes huge, which substr cuts to
// the end of the text. "  Ann 1 4" gives "Ann"; blanks alone give an empty string.
std::string FirstWord(const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    return text.substr(start, text.find(' ', start) - start);
}

// A control character as the programs read the text they show (UTF-8, a byte outside it as
// Windows Latin 1, whose unassigned 0x81, 0x8D, 0x8F, 0x90 and 0x9D stay C1): C0, DEL or C1.
bool HasControls(std::string_view s) {
    // The test runs on decoded characters because a UTF-8 letter may hold bytes in the C1 range:
    // "Å" is the bytes C3 85, and a check byte by byte would refuse it for the 85.
    const std::u32string text = plat::decodeText(s);
    return std::any_of(text.begin(), text.end(), [](char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); });
}

}  // namespace

namespace lobby_detail {

std::string CanonicalBillboard(const std::string& realName) {
    // Unescaping first makes the length limit count real characters of the text and keeps an
    // already escaped login from being escaped twice.
    std::string text = QM_Misc::Unescape(realName, QM_Misc::kUserRecordEscape);
    // Controls become blanks before the trimming below, so those at the end vanish with the
    // trailing blanks. The c >= 0 test leaves bytes above 127 alone where char is signed; they
    // would otherwise count as below 0x20.
    std::replace_if(text.begin(), text.end(), [](char c) { return c >= 0 && c < 0x20; }, ' ');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // The cut comes before the final Escape, so it cannot split an escape sequence.
    if (text.size() > kMaxBillboard) text.resize(kMaxBillboard);
    return QM_Misc::Escape(text, QM_Misc::kUserRecordEscape);
}

}  // namespace lobby_detail

std::vector<RealmConfig> DefaultRealms() {
    return {{"#Unranked", "Open Realm", "Duels here do not change your rating", false},
            {"#Ranked", "Ranked Realm", "Duels here count for the ranking", true}};
}

// Reads one realm a line, as in "#Ranked~Ranked Realm~Some text~R". It is all or nothing: the
// first bad line sets `error` and gives nullopt, and so does a text without a realm. On success
// `error` is left untouched.
std::optional<std::vector<RealmConfig>> ReadRealms(const std::string& text, std::string& error) {
    std::vector<RealmConfig> realms;
    std::size_t start = 0;
    // The number also goes up for blank and comment lines, because `continue` still runs the
    // increment; an error therefore names the line as an editor counts it.
    for (int number = 1; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // When the last line has no newline, end is the text's size, so start passes it and the
        // loop ends.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A comment needs its ";" in the first column. The blank test comes first because front()
        // must not be called on an empty line.
        if (line.find_first_not_of(" \t") == std::string::npos || line.front() == ';') continue;
        std::vector<std::string> parts;
        // Empty parts are kept, so the count below is exact: "#A~b~c~" has four parts and is
        // refused later for its empty type, while "#A~b~c" has three and fails the count.
        for (std::size_t p = 0;;) {
            const std::size_t tilde = line.find('~', p);
            parts.push_back(line.substr(p, tilde == std::string::npos ? std::string::npos : tilde - p));
            if (tilde == std::string::npos) break;
            p = tilde + 1;
        }
        const std::string where = "realm line " + std::to_string(number) + ": ";
        if (parts.size() != 4) {
            error = where + "needs four parts separated by \"~\"";
            return std::nullopt;
        }
        if (!IsRealmName(parts[0])) {
            error = where + "a realm name is \"#\" and 1 to 31 letters, digits, \"_\" or \"-\"";
            return std::nullopt;
        }
        // The first description must not be empty, but the second may be. Both lengths are in
        // bytes.
        if (parts[1].empty() || parts[1].size() > 60 || parts[2].size() > 120 || HasControls(parts[1]) ||
            HasControls(parts[2])) {
            error = where + "bad description";
            return std::nullopt;
        }
        const std::string type = Lower(parts[3]);
        if (type != "u" && type != "r") {
            error = where + "the type is U or R";
            return std::nullopt;
        }
        // Case is ignored because RealmIndex ignores it too and returns the first match: a second
        // "#ranked" after "#Ranked" could not be joined.
        for (const RealmConfig& r : realms)
            if (Lower(r.name) == Lower(parts[0])) {
                error = where + "realm " + parts[0] + " named twice";
                return std::nullopt;
            }
        realms.push_back({parts[0], parts[1], parts[2], type == "r"});
        // Checked after the push, so exactly maxRealms realms are accepted and the next one is
        // refused.
        if (realms.size() > LobbyLimits{}.maxRealms) {
            error = "more than " + std::to_string(LobbyLimits{}.maxRealms) + " realms";
            return std::nullopt;
        }
    }
    if (realms.empty()) {
        error = "no realm";
        return std::nullopt;
    }
    return realms;
}

// Unlike ReadRealms, this cuts a list that is too long without an error. Connections keep their
// realm as an index into this list, so replacing it while users are joined would change which
// realm they are in.
void LobbyServer::SetRealms(std::vector<RealmConfig> realms) {
    if (realms.size() > m_limits.maxRealms) realms.resize(m_limits.maxRealms);
    m_realms = std::move(realms);
}

// ---------------------------------------------------------------------------------------

std::string LobbyServer::UserPrefix(const Connection& c) const { return ":" + c.nick + "!" + c.nick + "@" + kServerName; }

// Compares without regard to ASCII case and gives -1 for an unknown or empty name; callers must
// test for that before they index m_realms.
int LobbyServer::RealmIndex(std::string_view name) const {
    const std::string wanted = Lower(name);
    for (std::size_t i = 0; i < m_realms.size(); ++i)
        if (Lower(m_realms[i].name) == wanted) return static_cast<int>(i);
    return -1;
}

// Collects the logged-in lobby users of a realm by a scan over every connection; a realm of -1
// gives an empty list. The plain pointers hold as long as the connections stay in m_connections,
// so the list is for use at once, not for keeping.
std::vector<LobbyServer::Connection*> LobbyServer::Members(int realm) {
    std::vector<Connection*> members;
    if (realm < 0) return members;
    for (auto& [id, c] : m_connections)
        if (c->role == Role::Lobby && c->Registered() && !c->closing && c->realm == realm) members.push_back(c.get());
    return members;
}

// Skips game connections, logins under way and closing connections, so whispers and challenges
// reach a user who is fully in the lobby. Gives nullptr when there is none.
LobbyServer::Connection* LobbyServer::FindLobbyNick(std::string_view nick) {
    const std::string wanted = Lower(nick);
    for (auto& [id, c] : m_connections)
        if (c->role == Role::Lobby && c->Registered() && !c->closing && Lower(c->nick) == wanted) return c.get();
    return nullptr;
}

// Reads the record anew at each call, so every JOIN and WHO line shows the current figures.
// Without a store or a stored record, the defaults of PlayerRecordRow go out.
std::string LobbyServer::UserInfo(Connection& c) {
    PlayerRecordRow r;
    if (m_store)
        if (auto stored = m_store->Record(c.nick)) r = *stored;
    // Twelve 32-bit numbers take at most 11 characters each, so 132 with 12 separators and the
    // final NUL make 145: the buffer holds them. The billboard is appended outside it, as its
    // length varies.
    char text[200];
    std::snprintf(text, sizeof text, "%d:%d,%d/%d/%d/%d,%d,%d,%d,%d/%d,%d:", r.icon, r.rating, r.wins, r.losses, r.draws,
                  r.abandoned, r.started, r.winRatio, r.rankedDuels, r.position, r.rankedPlayers, r.flags);
    return text + c.billboard;
}

// The text alone is escaped; the keyword and its "_" stay as they are, so that the receiver can
// split at the first "_", as HandlePrivmsg does for lines from users.
void LobbyServer::ServicePrivmsg(Connection& c, const std::string& target, const std::string& keyword,
                                 const std::string& text) {
    Send(c, std::string(kServicePrefix) + " PRIVMSG " + target + " :" + keyword + "_" +
                QM_Misc::Escape(text, QM_Misc::kKeywordEscape));
}

// The kind follows a "*" added after the escaping, so it stands apart from the text.
void LobbyServer::ServiceNotice(Connection& c, const std::string& text, int kind) {
    Send(c, std::string(kServicePrefix) + " NOTICE " + c.nick + " :" + QM_Misc::Escape(text, QM_Misc::kServerLineEscape) +
                "*" + std::to_string(kind));
}

// The lobby's flood bucket, before and after login: refilled for the time since the last
// line, one token a line.
bool LobbyServer::TakeLobbyLineToken(Connection& c, Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - c.floodAt).count();
    c.floodAt = now;
    c.floodTokens = std::min<double>(m_limits.floodBurst, c.floodTokens + elapsed * m_limits.floodPerSecond);
    if (c.floodTokens < 1) return false;
    c.floodTokens -= 1;
    return true;
}

bool LobbyServer::AllowLobbyLine(Connection& c, Clock::time_point now) {
    if (TakeLobbyLineToken(c, now)) return true;
    // The first dropped line is told and logged at once, later ones at most once per
    // floodNoticeSeconds. Otherwise each dropped line would cost the server a notice and a log
    // line of its own.
    if (!c.floodNoticed || now - c.floodNoticeAt >= std::chrono::seconds(m_limits.floodNoticeSeconds)) {
        c.floodNoticed = true;
        c.floodNoticeAt = now;
        m_log("lobby: " + c.nick + " sends too fast; lines dropped");
        ServiceNotice(c, "You are sending too fast; some of your lines were dropped.");
    }
    return false;
}

// Remembers each kind as a bit, so one kind does not silence another: after 32 and 64 the field
// holds 96, and a third kind is still logged. It just logs; dropping the line is up to the caller.
void LobbyServer::LogRefusal(Connection& c, unsigned kind, const std::string& line) {
    if (c.refusalsLogged & kind) return;
    c.refusalsLogged |= kind;
    m_log(line + " (more such lines of this connection are not logged)");
}

// Expects `cmd` in lower case. True means the command is known here, even when it was ignored or
// refused; false leaves it to the caller.
bool LobbyServer::HandleLobbyCommand(Connection& c, const std::string& cmd, std::string_view params) {
    if (cmd == "list") ListRealms(c);
    else if (cmd == "join") JoinRealm(c, params);
    else if (cmd == "who") Who(c, params);
    else if (cmd == "part") {
        // A PART for a realm the user is not in is ignored without an answer.
        if (c.realm >= 0 && RealmIndex(SplitCommand(params).first) == c.realm) PartRealm(c, true);
    } else if (cmd == "privmsg") HandlePrivmsg(c, params);
    else if (cmd == "notice" || cmd == "gmsg")
        LogRefusal(c, kServerOnlyLobbyLine, "lobby: " + c.nick + " sent a " + Lower(cmd) + "; dropped");
    else return false;
    return true;
}

void LobbyServer::ListRealms(Connection& c) {
    Numeric(c, 321, c.nick, "Users  Name");
    for (std::size_t i = 0; i < m_realms.size(); ++i) {
        const RealmConfig& r = m_realms[i];
        Send(c, std::string(":") + kServerName + " 322 " + c.nick + " " + r.name + " " +
                    std::to_string(Members(static_cast<int>(i)).size()) + " :" + Topic(r));
    }
    Numeric(c, 323, c.nick, "End of LIST");
}

void LobbyServer::JoinRealm(Connection& c, std::string_view params) {
    const std::string_view name = SplitCommand(params).first;
    const int realm = RealmIndex(name);
    if (realm < 0) {
        // The "#" is taken off first because Echoable refuses it: "#Nowhere" is answered as
        // "Nowhere", while a missing name, or "#" alone, becomes "*".
        Numeric(c, 403, c.nick + " " + Echoable(name.substr(name.empty() || name.front() != '#' ? 0 : 1)),
                "No such channel");
        return;
    }
    // PartRealm has to run before the index changes, since it tells the members of the old realm.
    // Joining the present realm again sends no PART and keeps open challenges, but still repeats
    // the JOIN line with fresh user info.
    if (c.realm != realm) {
        PartRealm(c, true);
        c.realm = realm;
    }
    const std::string line = UserPrefix(c) + " JOIN " + m_realms[static_cast<std::size_t>(realm)].name + " " + UserInfo(c);
    // The joiner's realm is already set, so it is a member here and gets its own JOIN line back.
    for (Connection* m : Members(realm)) Send(*m, line);
}

void LobbyServer::Who(Connection& c, std::string_view params) {
    const int realm = RealmIndex(SplitCommand(params).first);
    if (realm < 0) return;
    const std::string& name = m_realms[static_cast<std::size_t>(realm)].name;
    // This one list serves both the answer and its charge below. The charge is a whole-number
    // division: 50 members at 20 a line cost 2 extra tokens, 19 cost none. It is capped at the
    // burst but may push the bucket below zero, which delays the next lines.
    const std::vector<Connection*> members = Members(realm);
    for (Connection* m : members)
        Send(c, std::string(":") + kServerName + " 352 " + c.nick + " " + name + " " + m->nick + " " + kServerName + " " +
                    kServerName + " " + m->nick + " H :0 " + UserInfo(*m));
    // A long list costs more of the flood limit than the one line that asked for it.
    if (m_limits.whoMembersPerLine > 0)
        c.floodTokens -= std::min<double>(m_limits.floodBurst,
                                          static_cast<double>(members.size() / static_cast<std::size_t>(m_limits.whoMembersPerLine)));
    Send(c, std::string(":") + kServerName + " 315 " + c.nick + " " + name + " :End of WHO list");
    // A WHO for an unknown realm returned earlier, so it does not use up the one VERSION of the
    // connection.
    if (!c.whoDone) {
        c.whoDone = true;
        ServicePrivmsg(c, c.nick, "VERSION", std::to_string(QM_Misc::GetClientVersion()));
    }
}

// Does nothing for a user in no realm. Open challenges go too, because HandlePrivmsg accepts an
// answer just between members of the same realm.
void LobbyServer::PartRealm(Connection& c, bool announce) {
    if (c.realm < 0) return;
    DropChallengesOf(c.id);
    if (announce) {
        const std::string line = UserPrefix(c) + " PART " + m_realms[static_cast<std::size_t>(c.realm)].name;
        // Sent while c.realm is still set, so the one who leaves also gets the PART line.
        for (Connection* m : Members(c.realm)) Send(*m, line);
    }
    c.realm = -1;
}

// Announces the leaving once, whichever path comes first: the `left` flag turns later calls into
// nothing. It does not close the connection, which is why NoticeRemovedAccounts calls StartClosing
// afterwards.
void LobbyServer::LeaveLobby(Connection& c, const std::string& reason) {
    if (c.left) return;
    c.left = true;
    if (c.role == Role::Game) LeaveGame(c, "QUIT :" + reason);
    if (c.role != Role::Lobby || c.realm < 0) return;
    const int realm = c.realm;
    // Cleared before the QUIT goes out, unlike in PartRealm, so the leaver is no longer counted
    // among the members.
    c.realm = -1;
    DropChallengesOf(c.id);
    const std::string line = UserPrefix(c) + " QUIT :" + reason;
    for (Connection* m : Members(realm))
        if (m != &c) Send(*m, line);
}

// The operator's --remove-player runs as a program of its own on the same store: the store
// tells, once a second, that another program wrote to it, and then every user whose account
// is gone is closed. Leaving the game channel ends a running duel as abandoned by them; a
// duel not both seats have joined yet is aborted, with a notice to the one who came.
void LobbyServer::NoticeRemovedAccounts(Clock::time_point now) {
    if (!m_store || now - m_accountsCheckedAt < std::chrono::seconds(1)) return;
    m_accountsCheckedAt = now;
    if (!m_store->ChangedByOthers()) return;
    // Each name is looked up in the store once a pass, although it can turn up as a lobby user, a
    // game connection and a duel's seat.
    std::map<std::string, bool> removed;  // by lower-case name
    auto isRemoved = [&](const std::string& nick) {
        auto it = removed.find(Lower(nick));
        if (it == removed.end()) it = removed.emplace(Lower(nick), !m_store->HasAccount(nick)).first;
        return it->second;
    };
    // The range loop needs the calls below to leave m_connections without insertions or erasures.
    // The QUIT goes to the others first, while the user still counts as a member of the realm's
    // connections.
    for (auto& [id, cp] : m_connections) {
        Connection& c = *cp;
        if (!c.Registered() || c.closing || !isRemoved(c.nick)) continue;
        LeaveLobby(c, "Account removed");
        Send(c, "ERROR :Closing link (account removed)");
        StartClosing(c, "the account " + c.nick + " was removed");
    }
    // A seat is checked by name, so this also finds a removed player who has no connection at the
    // moment. With both accounts gone, the later seat is the one handed to EndDuel.
    for (auto it = m_duels.begin(); it != m_duels.end();) {
        Duel& duel = it->second;
        int seat = -1;
        for (int s = 0; s < 2; ++s)
            if (!duel.over && !duel.ready && isRemoved(duel.seats[s])) seat = s;
        if (seat < 0) {
            ++it;
            continue;
        }
        if (Connection* other = duel.joined[1 - seat] ? Find(duel.joined[1 - seat]) : nullptr; other && !other->closing)
            ServiceNotice(*other, "Your opponent's account was removed. The game has been cancelled.", 2);
        EndDuel(it->first, duel, DuelOutcome::Aborted, seat);
        // `joined` holds connection ids, with 0 for a seat nobody has taken. A duel someone did
        // join stays in the map, already ended; erase returns the next entry, as the old iterator
        // is no longer valid.
        if (!duel.joined[0] && !duel.joined[1]) it = m_duels.erase(it);
        else ++it;
    }
}

void LobbyServer::HandlePrivmsg(Connection& c, std::string_view params) {
    const auto [target, rest] = SplitCommand(params);
    std::string text;
    if (target.empty() || !TrailingParam(rest, text)) return;
    // A tab is a blank; any other control character is refused, and the sender told.
    std::replace(text.begin(), text.end(), '\t', ' ');
    if (HasControls(text)) {
        ServiceNotice(c, "Your line held a control character and was not sent.");
        return;
    }
    // Without a "_" the whole text is the keyword and the body is empty. "CHAT_hi_all" gives the
    // keyword CHAT and the body "hi_all". The relayed lines carry `text`, still escaped; the body
    // serves to find the named player.
    const std::string keyword = text.substr(0, text.find('_'));
    const std::string body =
        text.size() > keyword.size() ? QM_Misc::Unescape(text.substr(keyword.size() + 1), QM_Misc::kKeywordEscape) : "";
    const bool toRealm = c.realm >= 0 && RealmIndex(target) == c.realm;
    if (keyword == "CHAT") {
        if (!toRealm) return;
        const std::string line = UserPrefix(c) + " PRIVMSG " + m_realms[static_cast<std::size_t>(c.realm)].name + " :" + text;
        for (Connection* m : Members(c.realm))
            if (m != &c) Send(*m, line);
    } else if (keyword == "WHSP") {
        // A whisper needs no shared realm. It is dropped without an answer when the nick is
        // unknown or the sender's own.
        Connection* to = FindLobbyNick(target);
        if (to && to != &c) Send(*to, UserPrefix(c) + " PRIVMSG " + to->nick + " :" + text);
    } else if (keyword == "CHAL" || keyword == "ACPT" || keyword == "DCLN") {
        if (!toRealm) return;
        Connection* named = FindLobbyNick(FirstWord(body));
        // HandleChallengeLine relies on this: both players are in one realm and the index is
        // valid, so it can use m_realms without a check.
        if (!named || named == &c || named->realm != c.realm) return;
        HandleChallengeLine(c, *named, keyword,
                            UserPrefix(c) + " PRIVMSG " + m_realms[static_cast<std::size_t>(c.realm)].name + " :" + text);
    } else if (keyword == "PLAY" || keyword == "TIMEOUT" || keyword == "VERSION" || keyword == "BRAG") {
        LogRefusal(c, kServerOnlyLobbyLine, "lobby: " + c.nick + " sent " + keyword + ", which only the server sends; dropped");
    } else {
        LogRefusal(c, kUnknownKeyword, "lobby: " + c.nick + " sent a line without a keyword a user may send; dropped");
    }
}

void LobbyServer::HandleChallengeLine(Connection& c, Connection& named, const std::string& keyword,
                                      const std::string& line) {
    // Matches by connection id, not nick, so someone who logs in again under the same nick does
    // not inherit a challenge.
    auto pending = [&](std::uint64_t challenger, std::uint64_t challenged) {
        return std::find_if(m_challenges.begin(), m_challenges.end(), [&](const Challenge& ch) {
            return ch.challenger == challenger && ch.challenged == challenged;
        });
    };
    if (keyword == "CHAL") {
        if (c.seated) return;
        if (named.seated) {
            // Declined on the seated player's behalf: busy with another duel.
            ServicePrivmsg(c, m_realms[static_cast<std::size_t>(c.realm)].name, "DCLN", c.nick + " 1 4");
            return;
        }
        // A player hears each challenger once in a while, and a few repeats of that challenger's
        // own: many accounts cannot bury one player in challenges (each of which its program
        // answers), and anyone else's challenge still gets through.
        const Clock::time_point now = Clock::now();
        const auto repeat = std::chrono::seconds(m_limits.challengeRepeatSeconds);
        const double burst = m_limits.challengeRepeatBurst;
        // A setting of 20 seconds gives 0.05 tokens a second; max keeps a setting of 0 from
        // dividing by zero.
        const double refill = 1.0 / std::max(1, m_limits.challengeRepeatRefillSeconds);
        // An entry stays until its bucket is full again as well, since dropping it sooner would
        // forget the repeats already spent.
        std::erase_if(named.challengers, [&](const auto& entry) {
            return now - entry.second.heardAt >= repeat && entry.second.repeats.Level(now, burst, refill) >= burst;
        });
        auto [heard, first] = named.challengers.try_emplace(c.id);
        // `first` is tested before the age because a new entry has no meaningful heardAt yet. The
        // open challenge is looked for before Take, so that sending it again costs no repeat.
        if (!first && now - heard->second.heardAt < repeat) {
            // The open challenge to the same player stands as it is.
            if (pending(c.id, named.id) != m_challenges.end()) return;
            if (!heard->second.repeats.Take(now, burst, refill)) {
                // Rounded up, so that the player is not told a time too short: with a repeat time
                // of 60 s and the last challenge 10.8 s ago, 49.2 s are left and the notice says
                // 50.
                const auto wait = std::chrono::ceil<std::chrono::seconds>(repeat - (now - heard->second.heardAt)).count();
                ServiceNotice(c, "You challenged " + named.nick + " a moment ago; you may challenge " + named.nick +
                                     " again in " + std::to_string(wait) + " s.");
                // Nothing was relayed, so the challenged player will send no answer; the server
                // declines in their place.
                ServicePrivmsg(c, m_realms[static_cast<std::size_t>(c.realm)].name, "DCLN", c.nick + " 1 1");
                return;
            }
        }
        // Set for an allowed repeat too, so the repeat time runs from the last challenge relayed,
        // not from the first.
        heard->second.heardAt = now;
        // One open challenge per challenger: a new one replaces it.
        std::erase_if(m_challenges, [&](const Challenge& ch) { return ch.challenger == c.id; });
        m_challenges.push_back({c.id, named.id, now + std::chrono::seconds(m_limits.challengeSeconds)});
        Send(named, line);
        return;
    }
    // ACPT and DCLN answer an open challenge of the named player to the sender.
    auto it = pending(named.id, c.id);
    // The roles are turned round here: the sender is the challenged one and the named player the
    // challenger.
    if (it == m_challenges.end()) {
        LogRefusal(c, kUnopenedAnswer,
                   "lobby: " + c.nick + " sent " + keyword + " with no challenge from " + named.nick + " open; dropped");
        return;
    }
    if (keyword == "DCLN") {
        m_challenges.erase(it);
        Send(named, line);
        return;
    }
    if (c.seated || named.seated) return;
    Send(named, line);  // the acceptance goes before PLAY
    // StartDuel removes this challenge from m_challenges, so `it` must not be used after the call.
    StartDuel(named, c);
}

void LobbyServer::StartDuel(Connection& challenger, Connection& challenged) {
    DropChallengesOf(challenger.id);
    DropChallengesOf(challenged.id);
    // After their duel the two may challenge each other at once.
    challenged.challengers.erase(challenger.id);
    challenger.challengers.erase(challenged.id);
    const RealmConfig& realm = m_realms[static_cast<std::size_t>(challenger.realm)];
    bool ranked = realm.ranked;
    // A ranked realm still gives an unranked duel when either record is missing or has a rating
    // below 1: 1500 against 0 is unranked, 1500 against 1 is ranked. Without a store the realm's
    // own setting stands.
    if (ranked && m_store) {
        const auto a = m_store->Record(challenger.nick), b = m_store->Record(challenged.nick);
        ranked = a && b && a->rating >= 1 && b->rating >= 1;
    }
    // Taken from now on, also while the start waits for the store.
    challenger.seated = challenged.seated = true;
    const Clock::time_point now = Clock::now();
    // The nicks are joined now because the TIMEOUT text needs both names even if one connection is
    // gone by the time the start is given up.
    PendingStart start{challenger.id, challenged.id, challenger.nick + " " + challenged.nick, realm.name, ranked, now,
                       now + kStartPatience};
    if (!TryStartDuel(start, now)) m_pendingStarts.push_back(std::move(start));
}

// True means the start is settled, whether the duel began or was given up, and the caller forgets
// it; false asks for another try. Both players are looked up by id at each try, as either may have
// left in between.
bool LobbyServer::TryStartDuel(PendingStart& start, Clock::time_point now) {
    Connection* challenger = Find(start.challenger);
    Connection* challenged = Find(start.challenged);
    const bool bothHere = challenger && challenged && !challenger->closing && !challenged->closing;
    auto giveUp = [&](const std::string& why) {
        for (Connection* c : {challenger, challenged}) {
            if (!c || c->closing) continue;
            // Without this, a player whose duel did not start could neither challenge nor be
            // challenged again.
            c->seated = false;
            ServiceNotice(*c, why, 1);
            // Back to where a new challenge can be made.
            ServicePrivmsg(*c, c->nick, "TIMEOUT", start.nicks);
        }
        return true;
    };
    if (!bothHere) return giveUp("Your opponent left before the game could start.");
    long long id = 0;
    if (m_store) {
        std::string error;
        bool locked = false;
        const auto row =
            m_store->StartDuel(challenger->nick, challenged->nick, start.realm, start.ranked, error, &locked);
        const std::string pair = challenger->nick + " and " + challenged->nick;
        // A retry needs a locked store and time left. Any other error ends the start at once, and
        // after 30 s a lock counts as a failure too; at 500 ms between tries that allows about 60.
        if (!row && locked && now < start.giveUpAt) {
            // Another program writes to the store (an account command, an operator): a moment.
            if (!start.told) {
                start.told = true;
                Record("lobby: the duel of " + pair + " waits for the store: " + error);
                for (Connection* c : {challenger, challenged})
                    ServiceNotice(*c, "The server is busy; your game starts in a moment.");
            }
            start.nextTry = now + kStartRetry;
            return false;
        }
        if (!row) {
            Record("lobby: the duel of " + pair + " was not started: " + error);
            return giveUp("The server could not start your game. Please challenge again.");
        }
        id = *row;
        if (start.told) Record("lobby: the duel of " + pair + " could start after all");
    } else {
        id = m_nextDuel++;
    }
    // The duel is registered before PLAY goes out, so it is known by the time a player can act on
    // that line.
    AddDuel(id, challenger->nick, challenged->nick);
    const std::string channel = "#g" + std::to_string(id);
    // For row 42 in a ranked duel this reads " ranked <host> <port> #g42" after the opponent's
    // nick. The two PLAY lines differ in that nick and in the "edge" given to the challenger.
    const std::string where = std::string(start.ranked ? " ranked " : " unranked ") + m_host + " " +
                              std::to_string(m_ports[1]) + " " + channel;
    ServicePrivmsg(*challenger, challenger->nick, "PLAY", challenged->nick + where + " edge");
    ServicePrivmsg(*challenged, challenged->nick, "PLAY", challenger->nick + where);
    Record("lobby: duel " + std::to_string(id) + " of " + challenger->nick + " and " + challenged->nick + " in " + channel);
    return true;
}

void LobbyServer::PendingStartTick(Clock::time_point now) {
    for (std::size_t i = 0; i < m_pendingStarts.size();) {
        // After an erase the next entry moves to position i, so i stays. TryStartDuel works on a
        // reference into this vector, so it must not add to it.
        if (now >= m_pendingStarts[i].nextTry && TryStartDuel(m_pendingStarts[i], now))
            m_pendingStarts.erase(m_pendingStarts.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void LobbyServer::SendTimeout(std::uint64_t challenger, std::uint64_t challenged) {
    Connection* a = Find(challenger);
    Connection* b = Find(challenged);
    // The text names both players, so nothing goes out once either connection is gone; one that is
    // closing still lends its nick but gets no line.
    if (!a || !b) return;
    const std::string text = a->nick + " " + b->nick;
    for (Connection* c : {a, b})
        if (!c->closing) ServicePrivmsg(*c, c->nick, "TIMEOUT", text);
}

void LobbyServer::ChallengeTick(Clock::time_point now) {
    PendingStartTick(now);
    // Expired challenges are collected first and told after the loop, so that no sending happens
    // while the list is being walked.
    std::vector<Challenge> due;
    for (auto it = m_challenges.begin(); it != m_challenges.end();) {
        if (now >= it->deadline) {
            due.push_back(*it);
            it = m_challenges.erase(it);
        } else {
            ++it;
        }
    }
    for (const Challenge& ch : due) SendTimeout(ch.challenger, ch.challenged);
}

// Removes challenges in both directions and tells nobody; callers that want the players informed
// have to do so themselves.
void LobbyServer::DropChallengesOf(std::uint64_t id) {
    std::erase_if(m_challenges, [id](const Challenge& ch) { return ch.challenger == id || ch.challenged == id; });
}

}  // namespace orv_server
