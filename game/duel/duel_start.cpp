// A duel started and played without the window: the set-up from a seed, the agents of the
// turn exchange, and END TURN.
#include "common/log.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/order_agents.h"
#include "game/rules/player.h"
#include "game/rules/square_grid.h"
#include "game/rules/terrain_chance.h"

// Refuses a seat other than 1 or 2, or a house outside 1 to kHouseCount, before it touches
// anything, so a false return leaves a running duel as it was. A null dispatcher selects training;
// otherwise the caller's dispatcher is used but not owned, and has to stay alive until
// StopExchange drops the pointer.
bool CMageDlg::StartDirect(int seed, int firstHouse, int secondHouse, int localSeat,
                           const CDeck& deck, CDispatcher* dispatcher) {
    if ((localSeat != 1 && localSeat != 2) || firstHouse < 1 || firstHouse > kHouseCount ||
        secondHouse < 1 || secondHouse > kHouseCount) {
        QM_Misc::Log("StartDirect: seat or house out of range", 1);
        return false;
    }
    DestroyDuel();
    const bool training = dispatcher == nullptr;
    SetMode(training ? kModeTraining : kModeDuel);
    SetLocalIsFirstSeat(localSeat == 1);
    CreatePlayers();
    GetFirstSeat()->LoadGroupSprites(firstHouse);
    GetSecondSeat()->LoadGroupSprites(secondHouse);
    GetNeutralPlayer()->LoadGroupSprites(0);
    // In training the computer's side starts with the edge; in a duel the first seat.
    SetEdgePlayer(training ? GetRemotePlayer() : GetFirstSeat());
    // The structures offer recruits of the local deck's house.
    m_deck = deck;
    m_deck.ParseCards(true);
    CreateBoard();
    CreateTerrainRandom(seed);
    m_grid->SetupTerrainChances();
    m_grid->SetupStructures();

    if (training) {
        m_ownDispatcher = std::make_unique<CLocalDispatcher>();
        m_dispatcher = m_ownDispatcher.get();
    } else {
        m_dispatcher = dispatcher;
    }
    // The three order agents come first because the game agent is built from references to them
    // and to the dispatcher. The solitaire opponent also takes the game agent, so it can only be
    // made last.
    m_spellAgent = std::make_unique<CSpellOrderAgent>(*this);
    m_moveAgent = std::make_unique<CMoveAgent>(*this);
    m_recruitAgent = std::make_unique<CFactoryOrderAgent>(*this);
    m_gameAgent = std::make_unique<CGameAgent>(*this, *m_spellAgent, *m_recruitAgent, *m_moveAgent,
                                               *m_dispatcher);
    if (training) {
        m_solitaire = std::make_unique<CSolitaireOpponent>(
            *this, *m_spellAgent, *m_recruitAgent, *m_moveAgent, *m_gameAgent, *m_dispatcher);
    }
    DoCommencement();
    return true;
}

bool CMageDlg::EndTurn() {
    if (!m_gameAgent || !m_endTurnAllowed || m_resolving || m_gameEnded) return false;
    // Cleared before the submission, so that a second END TURN arriving meanwhile is turned away
    // by the check above. A refused submission sets it again, and the player can retry.
    m_endTurnAllowed = 0;
    CPlayer* local = GetLocalPlayer();
    const std::vector<CGroup*> moving = local ? local->GetMovingGroups() : std::vector<CGroup*>{};
    if (!m_gameAgent->SubmitLocalOrders(moving, m_castList, ComputeChecksum())) {
        m_endTurnAllowed = 1;
        return false;
    }
    // The computer's orders go in only after the local ones were accepted; a refused turn
    // therefore leaves the opponent without orders submitted for it.
    if (m_solitaire) m_solitaire->SubmitOrders();
    return true;
}

// Takes the agents down in the reverse order of their making in StartDirect: users go before the
// objects they were given by reference, and the owned dispatcher goes last. Calling it again does
// no harm, since resetting an empty pointer does nothing.
void CMageDlg::StopExchange() {
    m_solitaire.reset();
    m_gameAgent.reset();
    m_recruitAgent.reset();
    m_moveAgent.reset();
    m_spellAgent.reset();
    m_ownDispatcher.reset();
    m_dispatcher = nullptr;
}
