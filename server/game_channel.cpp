// The game server's channels: each duel's "#g<id>" is open to its two seats only, ready goes
// to both once both are in, and game lines go to the other seat alone, checked by the same
// framing code the programs use:
//   JOIN <#g<id>>              ":<nick>!<nick>@orvalis JOIN <#g<id>>" to the seats in it;
//                              471 for anyone else
//   PRIVMSG|GMSG <#g<id>> :G_<type>_<left>__<parts>
//                              to the other seat; GMSG deciphered with the sender's session
//                              key and enciphered again with the receiver's
//   PART <#g<id>>, QUIT        PART or QUIT to the other seat
//   PRIVMSG #LaunchErr :<text> a program's report that its duel did not start; logged
// The service judges the results: 40 with 41 and 43 with 43 are recorded, a lone 42 is the
// sender's loss, any other pair gets 61 to both; a seat leaving a ready duel before its end
// gives the other seat 70 and the duel is abandoned. A seat that has sent its result may
// leave: the other seat's result still ends the duel (the loser of the last turn is often
// done with it before the winner), and if that seat leaves without one, a lone 41 is the
// sender's loss and anything else the leaver's abandonment. A duel whose seats have not both joined
// `--join-seconds` after PLAY is aborted, with a notice to a seat that came. A game pack is held until its last line, and relayed
// only when every card it casts is in the sender's collection; otherwise both seats get 80
// and the duel is abandoned by the sender.
#include <algorithm>

#include "common/card_names.h"
#include "common/cipher.h"
#include "common/msg.h"
#include "server/lobby_internal.h"
#include "game/duel/orders.h"
#include "server/store.h"

namespace orv_server {

using namespace lobby_detail;

namespace {

constexpr const char* kServicePrefix = ":qorxCentral!service@orvalis";
// Where a program whose duel never started sends its report; the report goes to the log.
constexpr const char* kLaunchErrors = "#launcherr";
constexpr std::size_t kLaunchReportMax = 400;
// How often duels' ends the store could not take yet are tried again.
constexpr std::chrono::milliseconds kResultRetry{500};

}  // namespace

void LobbyServer::AddDuel(long long id, const std::string& challenger, const std::string& challenged) {
    Duel& duel = m_duels[id];
    duel.channel = "#g" + std::to_string(id);
    duel.seats[0] = challenger;
    duel.seats[1] = challenged;
    // Seats that never come would leave the duel under way for ever.
    duel.joinBy = Clock::now() + std::chrono::seconds(m_limits.joinSeconds);
}

// A line beyond the limit closes the connection.
bool LobbyServer::AllowGameLine(Connection& c, Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - c.floodAt).count();
    c.floodAt = now;
    c.floodTokens = std::min<double>(m_limits.gameLineBurst, c.floodTokens + elapsed * m_limits.gameLinesPerSecond);
    if (c.floodTokens >= 1) {
        c.floodTokens -= 1;
        return true;
    }
    // Leaving first, so the other seat hears of it now rather than when the socket ends.
    LeaveLobby(c, "Flooding");
    Send(c, "ERROR :Closing link (flooding)");
    StartClosing(c, "game lines too fast");
    return false;
}

bool LobbyServer::HandleGameCommand(Connection& c, const std::string& cmd, std::string_view params) {
    if (cmd == "join") JoinGame(c, params);
    else if (cmd == "privmsg") RelayGameLine(c, false, params);
    else if (cmd == "gmsg") RelayGameLine(c, true, params);
    else if (cmd == "part") LeaveGame(c, "PART");
    else return false;
    return true;
}

void LobbyServer::JoinGame(Connection& c, std::string_view params) {
    const std::string name(SplitCommand(params).first);
    std::string_view digits(name);
    if (digits.size() > 2 && digits.substr(0, 2) == "#g") digits.remove_prefix(2);
    else digits = {};
    long long id = -1;
    if (!digits.empty() && digits.size() < 18 &&
        std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        id = std::stoll(std::string(digits));
    const auto it = m_duels.find(id);
    if (it == m_duels.end()) {
        Numeric(c, 403, c.nick + " " + Echoable(name.size() > 1 ? std::string_view(name).substr(1) : name),
                "No such channel");
        return;
    }
    Duel& duel = it->second;
    int seat = -1;
    for (int s = 0; s < 2; ++s)
        if (Lower(duel.seats[s]) == Lower(c.nick)) seat = s;
    // A seat is taken by one connection at a time, and by no one else at all; an ended duel
    // takes no one.
    const bool taken = duel.joined[seat < 0 ? 0 : seat] != 0 || duel.over;
    if (seat < 0 || (taken && duel.joined[seat] != c.id) || (c.duel >= 0 && c.duel != id)) {
        LogRefusal(c, kRefusedJoin, "game: " + c.nick + " refused the channel " + duel.channel);
        Numeric(c, 471, c.nick + " " + duel.channel, "Cannot join channel");
        return;
    }
    if (duel.joined[seat] == c.id) return;
    duel.joined[seat] = c.id;
    c.duel = id;
    c.seat = seat;
    c.assembler.Reset();
    c.heldPack.clear();
    const std::string line = UserPrefix(c) + " JOIN " + duel.channel;
    for (const std::uint64_t member : duel.joined)
        if (Connection* m = member ? Find(member) : nullptr) Send(*m, line);
    if (duel.joined[0] && duel.joined[1] && !duel.ready) {
        duel.ready = true;
        duel.joinBy.reset();
        Record("game: duel " + std::to_string(id) + " ready");
        for (const std::uint64_t member : duel.joined)
            if (Connection* m = Find(member)) Send(*m, std::string(kServicePrefix) + " PRIVMSG " + duel.channel + " :G_30_0__");
    }
}

void LobbyServer::RelayGameLine(Connection& c, bool enciphered, std::string_view params) {
    const auto [target, rest] = SplitCommand(params);
    std::string text;
    if (Lower(target) == kLaunchErrors) {
        if (TrailingParam(rest, text) && IsPrintable(text) && text.size() <= kLaunchReportMax) {
            const std::size_t start = std::min(text.find_first_not_of("_:"), text.size());
            m_log("game: " + c.nick + " could not start its duel: " + text.substr(start));
        }
        return;
    }
    const auto it = m_duels.find(c.duel);
    if (it == m_duels.end() || target != it->second.channel || !TrailingParam(rest, text)) {
        LogRefusal(c, kLineOutsideDuel, "game: " + c.nick + " sent a line outside its duel's channel; dropped");
        return;
    }
    Duel& duel = it->second;
    if (enciphered) DecipherText(c.sessionKey, text, 0);
    int type = 0;
    int count = 0;
    std::vector<std::string> parts;
    const bool framed = text.size() > 2 && text.compare(0, 2, "G_") == 0 &&
                        GameLines::ParseBody(std::string_view(text).substr(2), type, count, parts);
    if (!framed || !IsPrintable(text)) {
        LogRefusal(c, kNotGameLine, "game: " + c.nick + " sent a line that is no game line; dropped");
        c.assembler.Reset();
        c.heldPack.clear();
        return;
    }
    if (!GameLines::IsPeerType(type)) {
        LogRefusal(c, kRefusedGameType,
                   "game: " + c.nick + " sent a message of type " + std::to_string(type) + ", which a player may not send; dropped");
        return;
    }
    // Any line but the next of the pack under way ends that pack, as it does in the assembler.
    if (type != MsgType::GamePack || count != c.heldLeft) c.heldPack.clear();
    c.heldLeft = -1;
    CTokenList done(CTokenList::kRead);
    const CLineAssembler::Result fed = c.assembler.Feed(type, count, parts, done);
    if (fed == CLineAssembler::kDropped) {
        c.heldPack.clear();
        LogRefusal(c, kUnheldGameLine, "game: " + c.nick + " sent a game line its message cannot hold; dropped");
        return;
    }
    std::vector<std::pair<bool, std::string>> lines;
    if (type == MsgType::GamePack) {
        c.heldPack.emplace_back(enciphered, std::move(text));
        if (fed == CLineAssembler::kPending) {
            c.heldLeft = count - static_cast<int>(parts.size());
            return;
        }
        lines.swap(c.heldPack);
        if (!CheckPackCards(c, it->first, duel, done)) return;
    } else {
        lines.emplace_back(enciphered, std::move(text));
    }
    Connection* other = duel.joined[1 - c.seat] ? Find(duel.joined[1 - c.seat]) : nullptr;
    for (auto& [gmsg, line] : lines) {
        if (!other || other->closing) break;
        if (gmsg) {
            EncipherText(other->sessionKey, line, 0);
            Send(*other, UserPrefix(c) + " GMSG " + duel.channel + " :" + line);
        } else {
            Send(*other, UserPrefix(c) + " PRIVMSG " + duel.channel + " :" + line);
        }
    }
    if (fed == CLineAssembler::kComplete && type >= MsgType::Win && type <= MsgType::Draw)
        JudgeResult(it->first, duel, c.seat, type);
}

void LobbyServer::JudgeResult(long long id, Duel& duel, int seat, int type) {
    if (!duel.ready || duel.over) return;
    if (duel.results[seat] != 0) {
        m_log("game: " + duel.seats[seat] + " sent a second result in duel " + std::to_string(id) + "; ignored");
        return;
    }
    duel.results[seat] = type;
    const int other = duel.results[1 - seat];
    if (other == 0) {
        if (type == MsgType::Concede) EndDuel(id, duel, DuelOutcome::Won, 1 - seat);
        return;
    }
    if (type == MsgType::Win && other == MsgType::Loss) EndDuel(id, duel, DuelOutcome::Won, seat);
    else if (type == MsgType::Loss && other == MsgType::Win) EndDuel(id, duel, DuelOutcome::Won, 1 - seat);
    else if (type == MsgType::Draw && other == MsgType::Draw) EndDuel(id, duel, DuelOutcome::Draw, seat);
    else {
        SendVerdict(duel, 0, MsgType::Inconsistent);
        SendVerdict(duel, 1, MsgType::Inconsistent);
        EndDuel(id, duel, DuelOutcome::Inconsistent, seat);
    }
}

void LobbyServer::EndDuel(long long id, Duel& duel, DuelOutcome outcome, int seat) {
    duel.over = true;
    duel.joinBy.reset();
    Record("game: duel " + std::to_string(id) + " " + DuelOutcomeText(outcome) + " (" + duel.seats[seat] + ")");
    if (!m_store) return;
    PendingResult result{id, outcome, duel.seats[seat], duel.seats[1 - seat]};
    // Behind others still waiting for the store, this one waits too.
    if (!m_pendingResults.empty() || !RecordResult(result, false)) m_pendingResults.push_back(std::move(result));
}

// Another program writing to the store never costs a duel's end: it is kept and written on a
// later turn, and the loop never waits for the store meanwhile.
bool LobbyServer::RecordResult(PendingResult& result, bool stopping) {
    const std::string duel = "the end of duel " + std::to_string(result.id);
    std::string error;
    bool locked = false;
    bool* wait = stopping ? nullptr : &locked;  // without it, FinishDuel waits as long as a store call does
    if (m_store->FinishDuel(result.id, result.outcome, result.first, result.second, error, wait)) {
        if (result.told) Record("game: " + duel + " was recorded after all");
        return true;
    }
    if (locked && !stopping) {
        if (!result.told) Record("game: " + duel + " waits for the store: " + error);
        result.told = true;
        return false;
    }
    Record("game: " + duel + " was not recorded: " + error +
          (stopping && locked ? " (the server stops; it counts as interrupted at the next start)" : ""));
    return true;
}

void LobbyServer::PendingResultTick(Clock::time_point now) {
    if (m_pendingResults.empty() || now < m_resultsTryAt) return;
    m_resultsTryAt = now + kResultRetry;
    // In order; the first still refused means the store is still taken.
    while (!m_pendingResults.empty() && RecordResult(m_pendingResults.front(), false))
        m_pendingResults.pop_front();
}

void LobbyServer::RecordPendingResults() {
    for (PendingResult& result : m_pendingResults) RecordResult(result, true);
    m_pendingResults.clear();
}

// A verdict of the service as a game line of one token, the way the programs read results.
void LobbyServer::SendVerdict(Duel& duel, int seat, int type) {
    Connection* c = duel.joined[seat] ? Find(duel.joined[seat]) : nullptr;
    if (!c || c->closing) return;
    Send(*c, std::string(kServicePrefix) + " PRIVMSG " + duel.channel + " :G_" + std::to_string(type) + "_1__1_");
}

// Whether every card the pack casts is in the sender's collection (read once per duel). A
// pack that cannot be read is dropped; a card not owned gives 80 to both seats (flag 1 to the
// sender, 0 to the other) and the duel ends as abandoned by the sender.
bool LobbyServer::CheckPackCards(Connection& c, long long id, Duel& duel, const CTokenList& tokens) {
    const std::unique_ptr<CMsg> msg = ReadOrderMsg(MsgType::GamePack, {tokens.begin(), tokens.end()});
    const auto* pack = dynamic_cast<const CGameMsgPack*>(msg.get());
    if (!pack || !pack->IsValid()) {
        LogRefusal(c, kUnheldGameLine, "game: " + c.nick + " sent a game pack that cannot be read; dropped");
        return false;
    }
    if (!pack->m_spells || !m_store) return true;
    std::optional<std::set<int>>& owned = duel.owned[c.seat];
    if (!owned) {
        owned.emplace();
        for (const auto& [card, copies] : m_store->Collection(duel.seats[c.seat]).value_or(std::vector<std::pair<int, int>>{}))
            if (copies > 0) owned->insert(card);
    }
    for (const CSpellPacket& packet : pack->m_spells->m_packets) {
        if (owned->count(packet.cardId)) continue;
        const std::string name = GetCardName(packet.cardId);
        m_log("game: " + c.nick + " cast card " + std::to_string(packet.cardId) + ", which is not in its collection; "
              "the pack is not relayed");
        const std::string shown = EscapeToken(name.empty() ? "#" + std::to_string(packet.cardId) : name);
        for (int s = 0; s < 2; ++s) {
            Connection* seat = duel.joined[s] ? Find(duel.joined[s]) : nullptr;
            if (!seat || seat->closing) continue;
            std::string line = "G_" + std::to_string(MsgType::CardNotOwned) + "_1__" + (s == c.seat ? "1*" : "0*") + shown + "_";
            EncipherText(seat->sessionKey, line, 0);
            Send(*seat, std::string(kServicePrefix) + " GMSG " + duel.channel + " :" + line);
        }
        if (duel.ready && !duel.over) EndDuel(id, duel, DuelOutcome::Abandoned, c.seat);
        return false;
    }
    return true;
}

void LobbyServer::GameTick(Clock::time_point now) {
    PendingResultTick(now);
    for (auto it = m_duels.begin(); it != m_duels.end();) {
        Duel& duel = it->second;
        if (!duel.joinBy || now < *duel.joinBy) {
            ++it;
            continue;
        }
        for (int s = 0; s < 2; ++s)
            if (Connection* c = duel.joined[s] ? Find(duel.joined[s]) : nullptr; c && !c->closing)
                ServiceNotice(*c, "Your opponent did not join the game. The game has been cancelled.", 2);
        const int seat = duel.joined[0] ? 0 : 1;
        EndDuel(it->first, duel, DuelOutcome::Aborted, seat);
        if (!duel.joined[0] && !duel.joined[1]) it = m_duels.erase(it);
        else ++it;
    }
}

void LobbyServer::LeaveGame(Connection& c, const std::string& how) {
    const auto it = m_duels.find(c.duel);
    if (it == m_duels.end() || c.seat < 0) return;
    Duel& duel = it->second;
    duel.joined[c.seat] = 0;
    const std::string line = UserPrefix(c) + " " + (how == "PART" ? "PART " + duel.channel : how);
    if (Connection* other = duel.joined[1 - c.seat] ? Find(duel.joined[1 - c.seat]) : nullptr) Send(*other, line);
    const int seat = c.seat;
    c.duel = -1;
    c.seat = -1;
    c.assembler.Reset();
    c.heldPack.clear();
    // A seat whose result is in leaves the duel to the other seat's result.
    if (duel.ready && !duel.over && duel.results[seat] == 0) {
        if (duel.results[1 - seat] == MsgType::Loss) {
            EndDuel(it->first, duel, DuelOutcome::Won, seat);
        } else {
            SendVerdict(duel, 1 - seat, MsgType::LostConnection);
            EndDuel(it->first, duel, DuelOutcome::Abandoned, seat);
        }
    }
    if ((duel.ready || duel.over) && !duel.joined[0] && !duel.joined[1]) m_duels.erase(it);
}

}  // namespace orv_server
