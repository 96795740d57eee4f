#pragma once
// The board's pieces as the squares, structures and players reach them: the group, creature
// and battle classes behind the piece services, and the board-object half of the duel
// services (members, groups, damage and death) for a duel window to build on.
#include "game/rules/duel_services.h"
#include "game/rules/piece_services.h"

class CBoardPieces : public CPieceServices {
public:
    CSpellHost* GroupHost(CGroup* group) override;
    CPlayer* GetGroupOwner(CGroup* group) override;
    void SetGroupOwner(CGroup* group, CPlayer* owner) override;
    CSquare* GetGroupSquare(CGroup* group) override;
    void SetGroupSquare(CGroup* group, CSquare* square) override;
    std::vector<CCreature*> GetMembers(CGroup* group) override;
    int CountMembers(CGroup* group) override;
    bool IsMonsterGroup(CGroup* group) override;
    CGroup* Stronger(CGroup* a, CGroup* b) override;
    CSquare* GetMotionOrigin(CGroup* group) override;
    CSquare* GetMotionDestination(CGroup* group) override;
    void SetDestination(CGroup* group, CSquare* square) override;
    void StopMotion(CGroup* group) override;
    void AnimateMovement(CGroup* group) override;
    void DoBounceAnimation(CGroup* group) override;
    bool Merge(CGroup* from, CGroup* into) override;
    bool CanBeTargeted(CGroup* group, bool codeMade, CSpell* spell, int flag) override;
    bool ReceiveSpell(CGroup* group, CSpell* spell) override;
    void DeleteGroup(CGroup* group) override;
    void DeleteSpriteStrip(CGroup* group) override;
    void RedrawGroup(CGroup* group) override;
    void TurnUpdate(CGroup* group) override;
    bool HasExtraMove(CGroup* group) override;
    void ApplyMemberEffects(CGroup* group) override;
    void ShareGroupSpells(CGroup* group) override;
    bool MoveTowardTarget(CGroup* group) override;
    int GetCombatWord(CGroup* group) override;
    CSquare* GetTerritorySquare(CGroup* group) override;
    void FightBattle(CGroup* group, CGroup* partner) override;
    bool GetBattleGroups(CGroup*& a, CGroup*& b) override;
    CGroup* GetBattlePartner(CGroup* group) override;
    void NextSpriteFrame(CGroup* group, int state) override;
    CGroup* NewGroup(CPlayer* owner, CSquare* square) override;
    bool AddMember(CGroup* group, CCreature* creature, int index) override;
    CGroup* MakeCreatureHolder(CPlayer* owner, CSquare* square, CCreature* creature) override;

    CSpellHost* CreatureHost(CCreature* creature) override;
    CGroup* GetCreatureGroup(CCreature* creature) override;
    bool IsMonster(CCreature* creature) override;
    bool IsAlive(CCreature* creature) override;
    CCreature* MakeRecruit(const CRecruitValues& values) override;
    bool CanReceiveSpell(CCreature* creature, bool byCode, CSpell* spell,
                         bool byCodeFlag) override;
    void AttachSpell(CCreature* creature, CSpell* spell) override;

    CSpell* MakeTerrain(int chanceKind, CPlayer* owner, bool start) override;
    CSpell* MakeTrainingEffect(int nation, CPlayer* owner) override;
};

// Installs the board's pieces as the piece services (for the duel and its tests).
void InstallBoardPieces();

// The board-object questions of the duel services answered by the real pieces; the duel
// window derives its services from this.
class CBoardDuelServices : public CDuelServices {
public:
    std::vector<CSpellHost*> GetPlayerGroups(CPlayer* player) override;
    std::vector<CSpellHost*> GetGroupMembers(CSpellHost* group) override;
    CSpellHost* GetCreatureGroup(CSpellHost* creature) override;
    CSpellHost* GetFirstGroup(CSpellHost* square) override;
    bool HasStructure(CSpellHost* square) override;
    int TakeDamage(CSpellHost* creature, int amount, bool ignoreArmor, int damageMode) override;
    int UpdateCreature(CSpellHost* creature, bool checkRules) override;
};
