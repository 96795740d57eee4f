#pragma once
// What the rules engine needs from outside itself: the board's objects (players, squares,
// groups, creatures) and the duel window (redraws, pictures, sounds, animation waits, cards
// shown, chat lines). The duel window installs its implementation; until then, and on a
// headless run without a duel window, the defaults below hold: there is no board, nothing is
// drawn, sounds are silent, and every wait and dialog completes at once.
//
// Squares, groups and creatures are spell hosts and are passed as such; a host tells what it
// is through CSpellHost::AsSquare / AsGroup / AsCreature.
#include <memory>
#include <string>
#include <vector>

#include "game/rules/picture.h"

class CGlobalSpells;
class CPlayer;
class CSpell;
class CSpellHost;
class CSpellList;

// A loaded sound effect. Playing one that could not be loaded does nothing and says false.
class CGameSound {
public:
    virtual ~CGameSound() = default;
    // pan -10000 (left) .. 10000 (right); flags 1 = loop.
    virtual bool Play(int pan, int flags) = 0;
};

class CDuelServices {
public:
    virtual ~CDuelServices() = default;

    // ---- The board ----
    // Whether a duel's board exists (spells leaving their lists are then marked in their
    // owners' active lists).
    virtual bool BoardExists() { return false; }
    // The holder of the game-wide spells, or null outside a duel.
    virtual CGlobalSpells* GetGlobalSpells() { return nullptr; }
    // The player's list of spells in force (head or null).
    virtual CSpellList* GetActiveSpells(CPlayer* /*player*/) { return nullptr; }
    // Sets the removal mark of the player's active-list node that holds the spell.
    virtual void MarkSpellRemoved(CPlayer* player, CSpell* spell);
    // The player's groups, in the player's list order.
    virtual std::vector<CSpellHost*> GetPlayerGroups(CPlayer* /*player*/) { return {}; }
    // The members of a group, in member order.
    virtual std::vector<CSpellHost*> GetGroupMembers(CSpellHost* /*group*/) { return {}; }
    // The group a creature belongs to, or null.
    virtual CSpellHost* GetCreatureGroup(CSpellHost* /*creature*/) { return nullptr; }
    // The first group standing on a square, or null.
    virtual CSpellHost* GetFirstGroup(CSpellHost* /*square*/) { return nullptr; }
    // Whether a square has a structure kind and a structure.
    virtual bool HasStructure(CSpellHost* /*square*/) { return false; }
    // Damage without an attacker: 0 bounced, 1 damaged, 2 the creature's hit points fell
    // below 1.
    virtual int TakeDamage(CSpellHost* /*creature*/, int /*amount*/, bool /*ignoreArmor*/,
                           int /*damageMode*/) {
        return 0;
    }
    // The creature's death check; with rule checking a spell may keep it alive. At least 2
    // when the creature died.
    virtual int UpdateCreature(CSpellHost* /*creature*/, bool /*checkRules*/) { return 0; }

    // ---- The duel window ----
    virtual void RedrawSquare(CSpellHost* /*square*/) {}
    // Refreshes the creature bar when it shows this square.
    virtual void RefreshCreatureBar(CSpellHost* /*square*/) {}
    // Redraws the creature's picture when the creature bar shows its group.
    virtual void RedrawCreature(CSpellHost* /*creature*/) {}
    // The creature carries no visible spell any more: its picture loses the green outline
    // (remade for the creature bar or the combat panel, whichever shows its square).
    virtual void DropCreatureOutline(CSpellHost* /*creature*/) {}
    // The spell left play: the spell list refills when one of its entries is this spell.
    virtual void SpellLeftPlay(CSpell* /*spell*/) {}
    // The small card picture with its spell button.
    virtual std::unique_ptr<CPicture> MakeSmallCard(CSpell* /*spell*/) { return nullptr; }
    // Loads a named sound resource into the given number of voices.
    virtual std::unique_ptr<CGameSound> LoadSound(const std::string& name, int voices,
                                                  int flags);
    // Runs the window messages that are waiting and then the idle work, once. False when
    // the wait must end: the application is quitting (the quit is posted again once for
    // the outer loop) or nothing is left that could move an animation on.
    virtual bool PumpForWait() { return false; }
    // The card shows itself: the card help dialog with the frame of cards shown by card
    // effects, run modally.
    virtual void ShowCard(CSpell* /*spell*/) {}
    // A chat line said by a card or creature.
    virtual void AddToChatter(const std::string& /*speaker*/, const std::string& /*text*/,
                              int /*local*/, int /*creature*/, int /*sound*/) {}
};

// The installed services, or the headless defaults.
CDuelServices& GetDuelServices();
// Installs services (null restores the defaults). The caller keeps ownership and removes
// them before they go.
void SetDuelServices(CDuelServices* services);
