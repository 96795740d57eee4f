/*
 * Passes each request on to the group, creature or square it names, through two services.
 * CBoardPieces works on typed CGroup and CCreature pointers. CBoardDuelServices takes general
 * CSpellHost pointers and first asks the host for its group, creature or square side. Neither
 * keeps state of its own; the game state stays in the pieces. Nearly all calls accept null and
 * answer with a neutral value such as null, 0, false or an empty list, so callers need no check of
 * their own. InstallBoardPieces must run before code that reaches the board through the piece
 * services.
 */
#include "game/rules/board_pieces.h"

#include "game/rules/battle.h"
#include "game/rules/board_types.h"
#include "game/rules/creature.h"
#include "game/rules/engine_effects.h"
#include "game/rules/group.h"
#include "game/rules/monster_group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/terrain.h"

namespace {

// Null for a null group as well as for a group of another class, so one test of the result covers
// both cases.
CMonsterGroup* AsMonsterGroup(CGroup* group) { return dynamic_cast<CMonsterGroup*>(group); }

// The one shared instance, built on first use and alive until the program ends, so the pointer
// handed to SetPieceServices stays valid.
CBoardPieces& Pieces() {
    static CBoardPieces pieces;
    return pieces;
}

}  // namespace

// The conversion to the base class needs the full CGroup definition, which code with only a
// forward declaration does not have.
CSpellHost* CBoardPieces::GroupHost(CGroup* group) { return group; }

CPlayer* CBoardPieces::GetGroupOwner(CGroup* group) { return group ? group->GetOwner() : nullptr; }

void CBoardPieces::SetGroupOwner(CGroup* group, CPlayer* owner) {
    if (group) group->SetOwner(owner);
}

CSquare* CBoardPieces::GetGroupSquare(CGroup* group) {
    return group ? group->GetSquare() : nullptr;
}

void CBoardPieces::SetGroupSquare(CGroup* group, CSquare* square) {
    if (group) group->SetSquare(square);
}

std::vector<CCreature*> CBoardPieces::GetMembers(CGroup* group) {
    return group ? group->GetMembers() : std::vector<CCreature*>{};
}

int CBoardPieces::CountMembers(CGroup* group) { return group ? group->CountMembers() : 0; }

bool CBoardPieces::IsMonsterGroup(CGroup* group) { return group && group->IsMonsterGroup(); }

CGroup* CBoardPieces::Stronger(CGroup* a, CGroup* b) { return CGroup::Stronger(a, b); }

CSquare* CBoardPieces::GetMotionOrigin(CGroup* group) {
    return group ? group->GetMotionOrigin() : nullptr;
}

CSquare* CBoardPieces::GetMotionDestination(CGroup* group) {
    return group ? group->GetMotionDestination() : nullptr;
}

void CBoardPieces::SetDestination(CGroup* group, CSquare* square) {
    if (group) group->GetMotion()->SetDestination(square);
}

void CBoardPieces::StopMotion(CGroup* group) {
    if (group) group->StopMotion();
}

void CBoardPieces::AnimateMovement(CGroup* group) {
    if (group) group->AnimateMovement();
}

void CBoardPieces::DoBounceAnimation(CGroup* group) {
    if (group) group->DoBounceAnimation();
}

// A null source merges nothing and answers false; a null target is passed on for CGroup::Merge to
// judge.
bool CBoardPieces::Merge(CGroup* from, CGroup* into) { return from && from->Merge(into); }

bool CBoardPieces::CanBeTargeted(CGroup* group, bool codeMade, CSpell* spell, int flag) {
    return group && group->CanBeTargeted(codeMade, spell, flag);
}

bool CBoardPieces::ReceiveSpell(CGroup* group, CSpell* spell) {
    return group && group->ReceiveSpell(spell);
}

// Only frees the object: nothing here takes the group off its square or out of its owner's list,
// as CCreature::Update does for an emptied group.
void CBoardPieces::DeleteGroup(CGroup* group) { delete group; }

void CBoardPieces::DeleteSpriteStrip(CGroup* group) {
    if (group) GetPieceView().DeleteGroupSprite(group);
}

void CBoardPieces::RedrawGroup(CGroup* group) {
    if (group) group->DrawSprite(true);
}

void CBoardPieces::TurnUpdate(CGroup* group) {
    if (group) group->TurnUpdate();
}

bool CBoardPieces::HasExtraMove(CGroup* group) { return group && group->HasExtraMove(); }

void CBoardPieces::ApplyMemberEffects(CGroup* group) {
    if (group) group->ApplyMemberEffects();
}

void CBoardPieces::ShareGroupSpells(CGroup* group) {
    if (group) group->ShareGroupSpells();
}

bool CBoardPieces::MoveTowardTarget(CGroup* group) {
    CMonsterGroup* monsters = AsMonsterGroup(group);
    return monsters && monsters->MoveTowardTarget();
}

// Groups that are not monsters, and null, answer 1 rather than 0.
int CBoardPieces::GetCombatWord(CGroup* group) {
    CMonsterGroup* monsters = AsMonsterGroup(group);
    return monsters ? monsters->GetCombatWord() : 1;
}

CSquare* CBoardPieces::GetTerritorySquare(CGroup* group) {
    CMonsterGroup* monsters = AsMonsterGroup(group);
    if (!monsters) return nullptr;
    // Only the first square is reported. An empty territory must be caught before front(), which
    // is undefined on an empty vector.
    const std::vector<CSquare*> territory = monsters->GetTerritory();
    return territory.empty() ? nullptr : territory.front();
}

void CBoardPieces::FightBattle(CGroup* group, CGroup* partner) {
    // The battle is asked for through the duel services' combat panels; CBattle is not called
    // directly here.
    GetDuelServices().ShowCombatPanels(group, partner);
}

bool CBoardPieces::GetBattleGroups(CGroup*& a, CGroup*& b) {
    CBattle* battle = CBattle::GetCurrent();
    // Without a running battle both references keep what the caller had in them, so the result
    // must be tested before a or b is read.
    if (!battle) return false;
    a = battle->GetGroupA();
    b = battle->GetGroupB();
    return true;
}

CGroup* CBoardPieces::GetBattlePartner(CGroup* group) {
    return group ? group->GetPartner() : nullptr;
}

void CBoardPieces::NextSpriteFrame(CGroup* group, int state) {
    if (group) group->NextSpriteFrame(state);
}

CGroup* CBoardPieces::NewGroup(CPlayer* owner, CSquare* square) {
    return new CGroup(owner, square, 0);
}

bool CBoardPieces::AddMember(CGroup* group, CCreature* creature, int index) {
    return group && group->AddMember(creature, index);
}

CGroup* CBoardPieces::MakeCreatureHolder(CPlayer* owner, CSquare* square, CCreature* creature) {
    return new CCreatureHolder(owner, square, creature);
}

CSpellHost* CBoardPieces::CreatureHost(CCreature* creature) { return creature; }

CGroup* CBoardPieces::GetCreatureGroup(CCreature* creature) {
    return creature ? creature->GetGroup() : nullptr;
}

bool CBoardPieces::IsMonster(CCreature* creature) { return creature && creature->IsMonster(); }

bool CBoardPieces::IsAlive(CCreature* creature) { return creature && creature->IsAlive(); }

// The constructors take strikes before level, both plain ints, so swapping them would compile
// unnoticed.
CCreature* CBoardPieces::MakeRecruit(const CRecruitValues& v) {
    switch (v.profession) {
        case kProfessionWarrior:
        // An unarmed recruit is an ordinary warrior object; only the values passed in can make it
        // differ.
        case kProfessionUnarmed:
            return new CWarriorRecruit(v.owner, v.group, v.handDamage, v.missileDamage,
                                       v.hitPoints, v.armor, v.strikes, v.level, v.nation);
        case kProfessionArcher:
            return new CArcherRecruit(v.owner, v.group, v.handDamage, v.missileDamage,
                                      v.hitPoints, v.armor, v.strikes, v.level, v.nation);
        // An unknown profession makes no creature, so the caller has to be ready for null.
        default:
            return nullptr;
    }
}

bool CBoardPieces::CanReceiveSpell(CCreature* creature, bool byCode, CSpell* spell,
                                   bool byCodeFlag) {
    return creature && creature->CanReceiveSpell(byCode, spell, byCodeFlag);
}

void CBoardPieces::AttachSpell(CCreature* creature, CSpell* spell) {
    if (creature) creature->AttachSpell(spell);
}

CSpell* CBoardPieces::MakeTerrain(int chanceKind, CPlayer* owner, bool start) {
    // The leading :: picks the free function. Without it the name would find this method and call
    // itself forever.
    return ::MakeTerrain(chanceKind, owner, start);
}

CSpell* CBoardPieces::MakeTrainingEffect(int nation, CPlayer* owner) {
    // Qualified for the same reason as in MakeTerrain.
    return ::MakeTrainingEffect(nation, owner);
}

void InstallBoardPieces() { SetPieceServices(&Pieces()); }

// ---- CBoardDuelServices ----

std::vector<CSpellHost*> CBoardDuelServices::GetPlayerGroups(CPlayer* player) {
    std::vector<CSpellHost*> groups;
    if (player) {
        for (CGroup* group : player->GetGroups()) groups.push_back(group);
    }
    return groups;
}

std::vector<CSpellHost*> CBoardDuelServices::GetGroupMembers(CSpellHost* group) {
    std::vector<CSpellHost*> members;
    // A host that is not a group gives an empty list, just as null does.
    if (CGroup* g = group ? group->AsGroup() : nullptr) {
        for (CCreature* m : g->GetMembers()) members.push_back(m);
    }
    return members;
}

CSpellHost* CBoardDuelServices::GetCreatureGroup(CSpellHost* creature) {
    CCreature* c = creature ? creature->AsCreature() : nullptr;
    return c ? c->GetGroup() : nullptr;
}

CSpellHost* CBoardDuelServices::GetFirstGroup(CSpellHost* square) {
    CSquare* s = square ? square->AsSquare() : nullptr;
    return s ? s->GetGroup() : nullptr;
}

bool CBoardDuelServices::HasStructure(CSpellHost* square) {
    CSquare* s = square ? square->AsSquare() : nullptr;
    return s && s->HasStructureObject();
}

int CBoardDuelServices::TakeDamage(CSpellHost* creature, int amount, bool ignoreArmor,
                                   int damageMode) {
    CCreature* c = creature ? creature->AsCreature() : nullptr;
    // There is no attacker to name, so a creature that survives makes no hit sound. A host that is
    // no creature counts as bounced, meaning nothing got through.
    return c ? c->TakeDamage(nullptr, amount, ignoreArmor, damageMode) : kDamageBounced;
}

int CBoardDuelServices::UpdateCreature(CSpellHost* creature, bool checkRules) {
    CCreature* c = creature ? creature->AsCreature() : nullptr;
    // Denied here means no death took place, which also fits a host that is no creature.
    return c ? c->Update(checkRules) : kRuleDeny;
}
