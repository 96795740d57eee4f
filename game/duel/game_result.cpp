/*
 * Turns result messages from the dispatcher into one outcome shown to the player. Messages arrive
 * in OnMessage, where source -1 marks this program's own echo; a win, loss, draw or concession
 * goes through SetResult, which waits for the local verdict before ShowResult presents it and
 * calls ReturnToLobby. An inconsistent-results or lost-connection verdict skips that path: it sets
 * the game-over flag, shows its text and leaves directly. The flag is one per process, and while
 * it is set the result agent ignores further messages. The card-not-owned agent works apart from
 * it and ends by closing the program.
 */
#include "game/duel/game_result.h"

#include <cstdio>

#include "common/log.h"
#include "platform/ui/message_box.h"

namespace {

// Outlives the agent that set it, so it must be cleared before the results of another duel can be
// heard.
bool g_gameOver = false;

void Glitch(const std::string& text) { QM_Misc::Log("****GLITCH: " + text, 2); }

}  // namespace

bool IsGameOver() { return g_gameOver; }
void SetGameOver(bool over) { g_gameOver = over; }

// Writing adds one token and reading takes one, so both directions use the same count; the value
// read is dropped.
void CGameResultMsg::Tokens(CTokenList* list) {
    if (list->IsWriting())
        list->AddToken("1");
    else
        list->NextToken();
}

CGameResultAgent::CGameResultAgent(CDispatcher& dispatcher, CGameResultHost& host)
    : m_dispatcher(dispatcher), m_host(host) {
    for (int code : kCodes) m_dispatcher.RegisterAgent(this, code);
}

CGameResultAgent::~CGameResultAgent() {
    // Undoes the constructor's loop over the same list, so the dispatcher is left with no pointer
    // to a dead agent. The dispatcher must outlive the agent for this.
    for (int code : kCodes) m_dispatcher.UnregisterAgent(this, code);
}

CMsg* CGameResultAgent::CreateMsg(int type) { return new CGameResultMsg(type); }

// Records no result itself: the local verdict is stored when the echo reaches OnMessage with
// source -1. After a failed send the player gets a box, and the duel goes on without a result from
// here.
void CGameResultAgent::SendResult(int code) {
    CGameResultMsg msg(code);
    try {
        m_dispatcher.Send(&msg, false);
    } catch (const DispatcherException& e) {
        QM_Misc::Log(std::string("Can't send result: ") + e.what(), 2);
        plat::standardMessageBox(nullptr, "Can't send message to server", "Network Error", plat::mb::Ok);
    }
}

void CGameResultAgent::OnMessage(CMsg* msg, int source) {
    // A message that comes after the outcome is dropped whole, so the reported result can stay
    // kResultNone when the local verdict was first.
    if (!msg || IsGameOver()) return;
    const int code = msg->GetType();
    // Held as a local because it is tested after host calls, when the agent may be gone and
    // m_alive itself could no longer be read.
    const std::weak_ptr<bool> alive = m_alive;
    switch (code) {
        case MsgType::Win: SetResult(kResultWon, source); break;
        case MsgType::Loss: SetResult(kResultLost, source); break;
        case MsgType::Draw: SetResult(kResultDraw, source); break;
        case MsgType::Concede: {
            const bool opponent = source != -1;
            if (opponent) {
                // Set before the box opens, so messages handled meanwhile are ignored. ShowResult
                // is guarded by m_shown and not by this flag, so the picture still follows.
                SetGameOver(true);
                QM_Misc::Log("Received Concede from opponent", 4);
                m_host.ShowResultText(kConcededText);
                if (alive.expired()) return;
            }
            // The other side's result is stored first because the local one triggers ShowResult,
            // after which the agent may no longer exist. If the opponent concedes, m_reported
            // becomes kResultLost and m_local kResultWon; for our own concession the two are
            // swapped.
            SetResult(opponent ? kResultLost : kResultWon, 0);
            SetResult(opponent ? kResultWon : kResultLost, -1);
            break;
        }
        case MsgType::Inconsistent:
        case MsgType::LostConnection:
            // Verdicts come from the server; this program never sends one itself.
            if (source == -1) {
                Glitch("a verdict " + std::to_string(code) + " of our own is ignored");
                return;
            }
            // This path leaves m_local, m_reported and m_shown as they were; the flag alone keeps
            // later results from being shown.
            SetGameOver(true);
            if (code == MsgType::Inconsistent) {
                QM_Misc::Log("Players reported inconsistent results!", 2);
                m_host.ShowResultText(kInconsistentText);
            } else {
                m_host.ShowResultText(kLostConnectionText);
            }
            if (alive.expired()) return;
            m_host.ReturnToLobby();
            break;
        default: break;
    }
}

// A report from the other side alone is only stored; nothing is shown until a local verdict
// exists. The two results are not compared here.
void CGameResultAgent::SetResult(GameResult result, int source) {
    if (source == -1) {
        m_local = result;
        m_hasLocal = true;
    } else {
        m_reported = result;
    }
    if (m_hasLocal) ShowResult();
}

void CGameResultAgent::ShowResult() {
    if (m_shown) return;
    // Set before any host call, so a second call made while the picture or box is open returns at
    // once.
    m_shown = true;
    SetGameOver(true);
    const bool ranked = m_host.IsRankedGame();
    const std::weak_ptr<bool> alive = m_alive;
    switch (m_local) {
        case kResultWon:
            QM_Misc::Log("Local player has won", 4);
            m_host.ShowResultPicture(true, ranked);
            break;
        case kResultLost:
            QM_Misc::Log("Local player has lost", 4);
            m_host.ShowResultPicture(false, ranked);
            break;
        case kResultDraw:
            QM_Misc::Log("The game is declared a draw", 4);
            m_host.ShowResultText(kDrawText);
            break;
        // A local kResultNone shows nothing but still leads to the lobby.
        default: break;
    }
    if (alive.expired()) return;
    m_host.ReturnToLobby();
}

void CCardNotOwnedMsg::Tokens(CTokenList* list) {
    if (list->IsWriting()) return;
    const std::string token = list->NextToken();
    const std::size_t star = token.find('*');
    int flag = -1;
    // The star is tested first because npos would make substr return the whole token, and a bare
    // "1" would pass as a flag. "1*Name" gives flag 1 and "Name"; "2*Name" gives flag -1 and
    // leaves the name untouched.
    if (star == std::string::npos || !TokenToInt(token.substr(0, star), flag) || (flag != 0 && flag != 1)) {
        m_flag = -1;
        return;
    }
    m_flag = flag;
    m_cardName = UnescapeToken(token.substr(star + 1));
}

CCardNotOwnedAgent::CCardNotOwnedAgent(CDispatcher& dispatcher, CGameResultHost& host)
    : m_dispatcher(dispatcher), m_host(host) {
    m_dispatcher.RegisterAgent(this, MsgType::CardNotOwned);
}

CCardNotOwnedAgent::~CCardNotOwnedAgent() { m_dispatcher.UnregisterAgent(this, MsgType::CardNotOwned); }

CMsg* CCardNotOwnedAgent::CreateMsg(int) { return new CCardNotOwnedMsg; }

std::string CCardNotOwnedAgent::Text(bool own, const std::string& cardName) {
    const char* who = own ? "you" : "your opponent";
    const char* whose = own ? "your" : "your opponent's";
    return std::string("The card ") + who + " just played, " + cardName + ", is not registered as apart of " +
           whose + " collection;  " + who +
           " should not be able to play this card.\n\nThis error could be due to version problems or "
           "piracy.\n\nThis game will now be shut down.";
}

void CCardNotOwnedAgent::OnMessage(CMsg* msg, int source) {
    auto* notice = dynamic_cast<CCardNotOwnedMsg*>(msg);
    // The cast gives null for a null message as well as for one of another type, so one test
    // covers both. The game-over flag is not consulted: a notice still closes the program after a
    // result was shown.
    if (!notice) return;
    if (source == -1) {
        Glitch("a card-not-owned message of our own is ignored");
        return;
    }
    if (!notice->IsValid()) {
        Glitch("card-not-owned message with a bad flag ignored");
        return;
    }
    const std::string text = Text(notice->m_flag == 1, notice->m_cardName);
    QM_Misc::Log(text, 0);
    const std::weak_ptr<bool> alive = m_alive;
    m_host.ShowResultText(text);
    if (alive.expired()) return;
    m_host.CloseProgram();
}
