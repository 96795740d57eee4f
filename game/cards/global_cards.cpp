/*
 * Gives the game-wide cards their effects through hooks that the rules call while a card is in
 * play. One-time effects happen in Cast. Lasting ones answer a question with a veto or change a
 * value passed by reference, so they end by themselves once the card is gone. Cards with a time
 * limit count turn starts and take themselves out of play. New terrain is cast as a helper spell
 * through CastOrDrop, and the table at the end ties card ids to their makers.
 */
#include "game/cards/global_cards.h"

#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/player.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/structure.h"
#include "game/rules/terrain.h"

namespace {

// Returns the spell it was given, so a new spell can be aimed inside the argument list of
// CastOrDrop, which then deals with a refused one.
CSpell* Aim(CSpell* spell, CSquare* square) {
    spell->SetTargetSquare(square);
    return spell;
}

}  // namespace

// ---- Pact of Mystery ----

CPactOfMystery::CPactOfMystery(CPlayer* owner) : CCard(224, kKindAlteration, kTargetGlobal, owner) {}

// Uses the question only to count and has no objection itself. Deaths on the neutral side go into
// neither count.
RuleAnswer CPactOfMystery::AllowDeathOf(CCreature* creature) {
    if (!creature) return kRuleNoObjection;
    CPlayer* side = creature->GetOwner();
    if (side == GetOwner()) {
        ++m_ownDeaths;
    } else if (side != GetDuelServices().GetNeutralPlayer()) {
        ++m_otherDeaths;
    }
    return kRuleNoObjection;
}

// The first accepted call arms the card and the second takes it out of play. With 3 own deaths and
// 2 others, the owner's income gets 3 and the other seat's gets 2. Deaths asked about between the
// two calls still enter the second payment.
void CPactOfMystery::PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) {
    if (powerBit != MANA_MYSTERY || !player || player == GetDuelServices().GetNeutralPlayer()) {
        return;
    }
    income += player == GetOwner() ? m_ownDeaths : m_otherDeaths;
    if (m_armed) {
        RemoveFromPlay();
    } else {
        m_armed = 1;
    }
}

// ---- Intercession ----

CIntercession::CIntercession(CPlayer* owner)
    : CCard(359, kKindConjuration, kTargetGlobal, owner) {}

RuleAnswer CIntercession::AllowTarget(CSpell* /*spell*/) { return kRuleVeto; }

// With limit 1 the first turn start only raises the counter from 0 to 1, and the second finds the
// limit reached.
void CIntercession::OnTurnStart() { ExpireAfterTurns(*this, m_turns, 1); }

// ---- Apocalypse ----

CApocalypse::CApocalypse(CPlayer* owner) : CCard(333, kKindAlteration, kTargetGlobal, owner) {}

// A death can change the group during the walk, which ForEachMember allows for. KillCreature lets
// a protecting spell save a recruit.
void CApocalypse::Cast() {
    ForEachBoardSquare([](CSquare* square) {
        ForEachMember(square->GetGroup(), [](CCreature* member) {
            if (member->IsRecruit()) KillCreature(member);
        });
    });
}

// ---- Famine, Progress, Insight ----

CFamine::CFamine(CPlayer* owner) : CCard(305, kKindAlteration, kTargetGlobal, owner) {}

// Famine and Progress move the same value by +1 and -1, so one of each in force cancel out.
void CFamine::RecruitRate(int& value) { value += 1; }

CProgress::CProgress(CPlayer* owner) : CCard(304, kKindAlteration, kTargetGlobal, owner) {}

void CProgress::RecruitRate(int& value) { value -= 1; }

CInsight::CInsight(CPlayer* owner) : CCard(310, kKindAlteration, kTargetGlobal, owner) {}

// Overwrites the answer whoever asks. The Blinding Orb overwrites it too, with 0, so when both
// answer one question the later one decides.
void CInsight::AcceptsCasterArea(CPlayer* /*player*/, CCreature* /*creature*/, int& value) {
    value = 1;
}

// ---- Blinding Orb ----

namespace {

// The creature bar shows its square's group again (its targets changed).
void RefreshShownGroup() {
    CDuelServices& duel = GetDuelServices();
    CSquare* shown = duel.GetSelectedSquare();
    if (shown && duel.CreatureBarShows(shown)) duel.ShowSquareOnBar(shown);
}

}  // namespace

CBlindingOrb::CBlindingOrb(CPlayer* owner) : CCard(348, kKindConjuration, kTargetGlobal, owner) {}

void CBlindingOrb::Cast() {
    CDuelServices& duel = GetDuelServices();
    CPlayer* first = duel.GetFirstSeat();
    CPlayer* second = duel.GetSecondSeat();
    // An owner that holds neither seat leaves m_blinded null, and the card then blinds nobody.
    m_blinded = GetOwner() == first ? second : GetOwner() == second ? first : nullptr;
    // Only the computer of the blinded player has a bar whose targets changed.
    if (m_blinded && m_blinded == duel.GetLocalPlayer()) RefreshShownGroup();
}

void CBlindingOrb::AcceptsCasterArea(CPlayer* player, CCreature* /*creature*/, int& value) {
    // The null test matters: without it a null player would match a null m_blinded.
    if (player && player == m_blinded) value = 0;
}

// The counter starts at 2 and goes to 1, 0 and -1, so the card leaves at the third turn start.
void CBlindingOrb::OnTurnStart() {
    --m_turnsLeft;
    if (m_turnsLeft < 0) {
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        ShowCard(*this);
        RemoveFromPlay();
    }
}

// The base detaches the card first, so the bar is drawn again without the orb's answer.
void CBlindingOrb::ClearAttached() {
    CSpell::ClearAttached();
    if (m_blinded && m_blinded == GetDuelServices().GetLocalPlayer()) RefreshShownGroup();
}

// ---- Ice Age ----

CIceAge::CIceAge(CPlayer* owner) : CCard(198, kKindAlteration, kTargetGlobal, owner) {}

// Looks for water afresh at each turn start, so squares flooded later freeze at the next one.
void CIceAge::OnTurnStart() {
    ForEachBoardSquare([this](CSquare* square) {
        if (!HoldsSpellInForce(square, CWaterTerrain::kId)) return;
        CastOrDrop(*this, Aim(new CIceTerrain(GetOwner()), square), true, false, false, true);
    });
}

// ---- Deluge ----

CDeluge::CDeluge(CPlayer* owner) : CCard(9, kKindConjuration, kTargetGlobal, owner) {}

void CDeluge::Cast() {
    // The shore is collected before anything is flooded. Flooding during the walk would make new
    // water that the walk meets later, and the flood would run on past the direct neighbours.
    std::vector<CSquare*> shore;
    ForEachBoardSquare([&shore](CSquare* square) {
        if (!HoldsSpellInForce(square, CWaterTerrain::kId)) return;
        square->ForEachOrthogonalNeighbour([&shore](CSquare* n) { shore.push_back(n); });
    });
    for (CSquare* square : shore) {
        // A square collected twice is dry only the first time.
        if (HoldsSpellInForce(square, CWaterTerrain::kId)) continue;
        CastOrDrop(*this, Aim(new CWaterTerrain(GetOwner(), false), square), true, false, false,
                   true);
        m_flooded.push_back(square);
    }
}

void CDeluge::OnTurnStart() {
    // With m_turnsToWait at 1, the first turn start only counts from 0 to 1 and the second dries
    // the squares.
    if (m_turns >= m_turnsToWait) {
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        std::vector<CSquare*> flooded;
        // The list is moved out of the card first, so the loop runs over squares that nothing else
        // can change.
        flooded.swap(m_flooded);
        for (CSquare* square : flooded) {
            // A square whose terrain was changed meanwhile, for instance frozen by an Ice Age,
            // keeps what it has.
            if (square->GetTerrainType() != kTerrainWater) continue;
            auto* plain = new CPlainTerrain(GetOwner());
            plain->SetVisible(false);
            CastOrDrop(*this, Aim(plain, square), true, false, false, false);
        }
        RemoveFromPlay();
    }
    ++m_turns;
}

// ---- The Unmagicking ----

CTheUnmagicking::CTheUnmagicking(CPlayer* owner)
    : CCard(225, kKindManifestation, kTargetGlobal, owner) {}

void CTheUnmagicking::Cast() {
    CDuelServices& duel = GetDuelServices();
    for (bool edge : {true, false}) {
        CPlayer* player = duel.GetPlayerByEdge(edge);
        if (!player) continue;
        bool again = true;
        // Taking a spell out of play can change the list, so the walk starts again from the head
        // after each removal and ends with a pass that finds nothing to remove.
        while (again) {
            again = false;
            CSpellList::WalkGuard guard;
            for (CSpellList* n = player->GetActiveSpells(); n; n = n->GetNext()) {
                CSpell* spell = n->GetSpell();
                if (n->IsMarked() || !spell || spell == this || !spell->IsVisible()) continue;
                const CSpellRef keep(spell);
                // Read before the spell leaves play, so the redraw does not depend on the spell
                // still knowing its square.
                CSpellHost* square = spell->GetTargetSquareHost();
                spell->RemoveFromPlay();
                // A spell listed here for another owner is not marked by leaving play; it
                // must not be found again, or the walk would never end.
                n->SetMark(true);
                if (square) duel.RedrawSquare(square);
                again = true;
                break;
            }
        }
    }
}

// ---- Pages to Dust ----

CPagesToDust::CPagesToDust(CPlayer* owner) : CCard(227, kKindAlteration, kTargetGlobal, owner) {}

void CPagesToDust::OnTurnStart() {
    CDuelServices& duel = GetDuelServices();
    for (bool edge : {true, false}) {
        CPlayer* player = duel.GetPlayerByEdge(edge);
        // The count is read again after each removal and the front card is taken, so no position
        // in the shrinking hand is kept.
        while (player && player->GetHandCount() > 0) {
            player->RemoveCardFromHand(player->GetHandPlaces().front().spell);
        }
    }
}

// ---- Pestilence ----

CPestilence::CPestilence(CPlayer* owner) : CCard(352, kKindConjuration, kTargetGlobal, owner) {}

RuleAnswer CPestilence::AllowRecruiting() { return kRuleVeto; }

void CPestilence::Cast() {
    CDuelServices& duel = GetDuelServices();
    CPlayer* local = duel.GetLocalPlayer();
    if (!local) return;
    // Each computer removes the buttons of its own player's structures. The walk uses a copy of
    // the list, so changes to the player's list cannot upset it.
    for (CSquare* square : std::vector<CSquare*>(local->GetStructures())) {
        if (CStructure* structure = square->GetStructure()) structure->DeleteRecruitButtons();
        duel.RedrawSquare(square);
    }
}

// The counter reaches 3 at the third turn start, so the card leaves at the fourth.
void CPestilence::OnTurnStart() { ExpireAfterTurns(*this, m_turns, 3); }

// ---- The factory's table ----

std::span<const CCardClass> GlobalCardClasses() {
    // The table is static because the returned span only points into it. A new global card needs a
    // row here to be made by its id.
    static const CCardClass classes[] = {
        {9, MakeCard<CDeluge>},
        {198, MakeCard<CIceAge>},
        {224, MakeCard<CPactOfMystery>},
        {225, MakeCard<CTheUnmagicking>},
        {227, MakeCard<CPagesToDust>},
        {285, MakeCard<CCenotaphOfWill>},
        {286, MakeCard<CAuraOfWorld>},
        {287, MakeCard<CThresholdOfOrder>},
        {288, MakeCard<CAugurOfStrife>},
        {289, MakeCard<CBalanceOfMystery>},
        {290, MakeCard<CFocusOfClarity>},
        {304, MakeCard<CProgress>},
        {305, MakeCard<CFamine>},
        {310, MakeCard<CInsight>},
        {333, MakeCard<CApocalypse>},
        {336, MakeCard<CBurstOfWorld>},
        {337, MakeCard<CBurstOfWill>},
        {338, MakeCard<CBurstOfOrder>},
        {339, MakeCard<CBurstOfStrife>},
        {340, MakeCard<CBurstOfClarity>},
        {341, MakeCard<CBurstOfMystery>},
        {348, MakeCard<CBlindingOrb>},
        {352, MakeCard<CPestilence>},
        {359, MakeCard<CIntercession>},
        {673, MakeCard<CCauldronOfStrife>},
        {674, MakeCard<CRiteOfMystery>},
        {675, MakeCard<COculusOfWill>},
        {677, MakeCard<CSignOfOrder>},
        {678, MakeCard<CSourceOfWorld>},
        {679, MakeCard<CPointOfClarity>},
    };
    return classes;
}
