#pragma once
// What the board (squares, structures, players) asks of the pieces it does not make itself:
// groups, creatures and battles, the engine-made spells (terrain, training effects) and the
// card factory. The group and creature code installs its implementation; until then the
// defaults below hold: no group or creature is ever made, every group question passes, and
// the terrain spells are stand-ins that answer their terrain type and nothing more (they
// place the same terrain as the full classes, so a board set up with them is the same board).
#include <vector>

#include "game/rules/rule_codes.h"

class CCreature;
class CGroup;
class CPlayer;
class CSpell;
class CSpellHost;
class CSquare;

// The values of a recruit that CreateRecruit makes.
struct CRecruitValues {
    CPlayer* owner = nullptr;
    CGroup* group = nullptr;
    int profession = 0;  // 1 warrior, 2 archer, 8 warrior without attack
    int nation = 0;      // nation bit
    int handDamage = 0;
    int missileDamage = 0;
    int armor = 0;
    int hitPoints = 0;
    int strikes = 1;
    int level = 1;
};

class CPieceServices {
public:
    virtual ~CPieceServices() = default;

    // ---- Groups ----
    // The group as a spell host (its rule questions), or null.
    virtual CSpellHost* GroupHost(CGroup* /*group*/) { return nullptr; }
    virtual CPlayer* GetGroupOwner(CGroup* /*group*/) { return nullptr; }
    // The group's and every member's owner become the player.
    virtual void SetGroupOwner(CGroup* /*group*/, CPlayer* /*owner*/) {}
    virtual CSquare* GetGroupSquare(CGroup* /*group*/) { return nullptr; }
    virtual void SetGroupSquare(CGroup* /*group*/, CSquare* /*square*/) {}
    // Members in member order; the first is the group's first member.
    virtual std::vector<CCreature*> GetMembers(CGroup* /*group*/) { return {}; }
    // The living members (every kind).
    virtual int CountMembers(CGroup* /*group*/) { return 0; }
    virtual bool IsMonsterGroup(CGroup* /*group*/) { return false; }
    // Which of two groups keeps a square.
    virtual CGroup* Stronger(CGroup* a, CGroup* b) { return a ? a : b; }
    // The motion's ends; both are the group's square while it does not move.
    virtual CSquare* GetMotionOrigin(CGroup* group) { return GetGroupSquare(group); }
    virtual CSquare* GetMotionDestination(CGroup* group) { return GetGroupSquare(group); }
    virtual void SetDestination(CGroup* /*group*/, CSquare* /*square*/) {}
    // Ends the motion (clears the origin's arrows).
    virtual void StopMotion(CGroup* /*group*/) {}
    // Completes the recorded step (or bounces when its rules refuse it).
    virtual void AnimateMovement(CGroup* /*group*/) {}
    virtual void DoBounceAnimation(CGroup* /*group*/) {}
    // Moves every member of `from` into `into`; false when they do not fit.
    virtual bool Merge(CGroup* /*from*/, CGroup* /*into*/) { return false; }
    virtual bool CanBeTargeted(CGroup* /*group*/, bool /*codeMade*/, CSpell* /*spell*/,
                               int /*flag*/) {
        return false;
    }
    virtual bool ReceiveSpell(CGroup* /*group*/, CSpell* /*spell*/) { return false; }
    virtual void DeleteGroup(CGroup* /*group*/) {}
    virtual void DeleteSpriteStrip(CGroup* /*group*/) {}
    virtual void RedrawGroup(CGroup* /*group*/) {}
    virtual void TurnUpdate(CGroup* /*group*/) {}
    virtual bool HasExtraMove(CGroup* /*group*/) { return false; }
    virtual void ApplyMemberEffects(CGroup* /*group*/) {}
    virtual void ShareGroupSpells(CGroup* /*group*/) {}
    // A monster group chooses its step for the turn; true when it set one.
    virtual bool MoveTowardTarget(CGroup* /*group*/) { return false; }
    // The behaviour word that decides a monster group's battles; 1 for other groups.
    virtual int GetCombatWord(CGroup* /*group*/) { return 1; }
    // The first square of a monster group's territory, or null.
    virtual CSquare* GetTerritorySquare(CGroup* /*group*/) { return nullptr; }
    // Fights a battle between two groups on the duel window and returns when it is over;
    // either group may be gone afterwards.
    virtual void FightBattle(CGroup* /*group*/, CGroup* /*partner*/) {}
    // The two groups of the battle that runs now; false when none runs.
    virtual bool GetBattleGroups(CGroup*& /*a*/, CGroup*& /*b*/) { return false; }
    virtual CGroup* GetBattlePartner(CGroup* /*group*/) { return nullptr; }
    virtual void NextSpriteFrame(CGroup* /*group*/, int /*state*/) {}
    // A plain group of the owner, standing on the square as far as the group knows; it is
    // in the owner's groups. The caller puts it on the square.
    virtual CGroup* NewGroup(CPlayer* /*owner*/, CSquare* /*square*/) { return nullptr; }
    virtual bool AddMember(CGroup* /*group*/, CCreature* /*creature*/, int /*index*/) {
        return false;
    }
    // A holder of the creature on the square (a player's off-board square), owned by the
    // owner; the creature's group becomes the holder.
    virtual CGroup* MakeCreatureHolder(CPlayer* /*owner*/, CSquare* /*square*/,
                                       CCreature* /*creature*/) {
        return nullptr;
    }

    // ---- Creatures ----
    virtual CSpellHost* CreatureHost(CCreature* /*creature*/) { return nullptr; }
    virtual CGroup* GetCreatureGroup(CCreature* /*creature*/) { return nullptr; }
    // Creature kind 4.
    virtual bool IsMonster(CCreature* /*creature*/) { return false; }
    virtual bool IsAlive(CCreature* /*creature*/) { return false; }
    // A warrior (professions 1 and 8) or an archer (2) with the values, whose group field
    // names the given group; null for any other profession.
    virtual CCreature* MakeRecruit(const CRecruitValues& /*values*/) { return nullptr; }
    // May the spell be attached (the spell's target becomes the creature first).
    virtual bool CanReceiveSpell(CCreature* /*creature*/, bool /*byCode*/, CSpell* /*spell*/,
                                 bool /*byCodeFlag*/) {
        return false;
    }
    virtual void AttachSpell(CCreature* /*creature*/, CSpell* /*spell*/) {}

    // ---- Engine-made spells and cards ----
    // The terrain spell of a start-terrain kind (1 forest, 2 mountain, 3 water, 4 desert,
    // 5 swamp, 6 ice) or, for kind 0, the plain terrain of towns (invisible); null for any
    // other kind. `start` marks the spells of the start-terrain draw.
    virtual CSpell* MakeTerrain(int chanceKind, CPlayer* owner, bool start);
    // The training effect of a nation's recruits, or null for nations without one.
    virtual CSpell* MakeTrainingEffect(int /*nation*/, CPlayer* /*owner*/) { return nullptr; }
    // The card object of a card id, or null.
    virtual CSpell* CreateSpell(int /*id*/, CPlayer* /*owner*/) { return nullptr; }
};

// The installed services, or the defaults.
CPieceServices& GetPieceServices();
// Installs services (null restores the defaults). The caller keeps ownership.
void SetPieceServices(CPieceServices* services);
