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

class CCreature;
class CDeck;
class CGlobalSpells;
class CGroup;
class CPlayer;
class CSpell;
class CSpellHost;
class CSpellList;
class CSquare;
class CSquareGrid;
class CStructure;
class CRecruitView;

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

    // ---- Seats, the edge and the grid ----
    // The three sides of the duel (null outside a duel).
    virtual CPlayer* GetFirstSeat() { return nullptr; }
    virtual CPlayer* GetSecondSeat() { return nullptr; }
    virtual CPlayer* GetNeutralPlayer() { return nullptr; }
    // The seat of this computer and the other one.
    virtual CPlayer* GetLocalPlayer() { return nullptr; }
    virtual CPlayer* GetRemotePlayer() { return nullptr; }
    // Whether this computer's player sits in the first seat (local view = canonical view).
    virtual bool IsLocalFirstSeat() { return true; }
    // The seat that holds the edge (true) or the other seat (false); never the neutral side.
    virtual CPlayer* GetPlayerByEdge(bool /*hasEdge*/) { return nullptr; }
    virtual CSquareGrid* GetGrid() { return nullptr; }
    // A training game builds no board.
    virtual bool IsTrainingGame() { return false; }
    // The deck chosen for this duel (its house, its recruit nation, the draw), or null.
    virtual CDeck* GetDeck() { return nullptr; }

    // ---- Turn operations the board calls ----
    // Applies a spell that code made (see CMageDlg::CastHelperSpell); 1 executed, 0 refused
    // (the caller then drops the spell).
    virtual int CastHelperSpell(CSpell* /*creator*/, CSpell* /*spell*/, bool /*allowOccupied*/,
                                bool /*allowStructure*/, bool /*shown*/, bool /*animate*/) {
        return 0;
    }
    // After a spell reached a host, every other spell there is asked whether it still holds;
    // targetKind -1 takes the arriving spell's own kind.
    virtual void RecheckAttachedSpells(CSpellHost* /*host*/, CSpell* /*spell*/,
                                       int /*targetKind*/) {}
    // A structure changed hands: +1 or -1 for the local or the remote seat.
    virtual void CountStructureChange(int /*delta*/, bool /*isLocal*/) {}
    // Both structure-change counters back to 0 (the set-up is no gain).
    virtual void ResetStructureChanges() {}
    // A town for the owner (the neutral side when null) on the square, which is redrawn.
    virtual void PlaceTown(CSquare* /*square*/, CPlayer* /*owner*/) {}
    // The castle's side panel with its mana choice for the house, or null for a plain
    // structure (no window).
    virtual CStructure* MakeFortressBar(CSquare* /*square*/, const std::string& /*art*/,
                                        int /*house*/) {
        return nullptr;
    }
    // The local player picks the power a captured town produces: a power bit, or -1 when
    // none was chosen.
    virtual int ChooseMana(CStructure* /*structure*/) { return -1; }
    virtual void UpdateManaDisplay() {}
    // Repaints the duel window at once.
    virtual void RepaintNow() {}
    // The recruit button of an offer (hidden until laid out), or null without a window.
    virtual std::unique_ptr<CRecruitView> MakeRecruitButton(CStructure* structure, int nation);
    // The local player's recruit orders of the turn; the recruits are made when the turn's
    // orders are applied, so both computers make them at the same point. False when refused.
    virtual bool QueueRecruitOrder(CStructure* /*structure*/, int /*profession*/, int /*nation*/) {
        return false;
    }
    virtual void CancelRecruitOrder(CStructure* /*structure*/, int /*profession*/, int /*nation*/) {}
    // The board's selected square.
    virtual CSquare* GetSelectedSquare() { return nullptr; }
    virtual void ClearSelectedSquare() {}
    // The creature bars: whether one shows the square; hide the group of the bar that shows
    // it; show the square's group on the bar.
    virtual bool CreatureBarShows(CSquare* /*square*/) { return false; }
    virtual void HideCreatureBarGroup(CSquare* /*square*/) {}
    virtual void ShowSquareOnBar(CSquare* /*square*/) {}
    // The game message box.
    virtual void ShowMessage(const std::string& /*text*/, const std::string& /*caption*/) {}
    // Puts a card's small picture at a place of the hand row.
    virtual void PlaceCardPicture(CSpell* /*spell*/, int /*x*/, int /*y*/) {}
    // Clears the card picture's cast-this-turn mark.
    virtual void ClearCastMark(CSpell* /*spell*/) {}
    // Takes the spell out of this turn's cast list.
    virtual void RemoveFromCastList(CSpell* /*spell*/) {}
    // The end-turn control is enabled and no card is being dragged.
    virtual bool IsCastingAllowed() { return false; }

    // ---- What cards ask of the duel window ----
    // Whether a combat panel shows a battle now.
    virtual bool IsCombatPanelActive() { return false; }
    // The structure whose side panel is open, or null.
    virtual CStructure* GetOpenStructurePanel() { return nullptr; }
    // Closes the structure's side panel and waits at most maxWaitMs of the clock for it to
    // go; true when no structure panel is open afterwards.
    virtual bool CloseStructurePanel(int /*maxWaitMs*/) { return true; }
    // The open structure panel is forgotten (its structure is about to go).
    virtual void ForgetStructurePanel() {}
    // True while a duel's objects are being torn down: no card's game logic runs then.
    virtual bool IsDuelEnding() { return false; }
    // Fights a battle between two groups and returns when it is over (the duel window shows
    // it on its combat panel); the battle object is CBattle's alone.
    virtual void ShowCombatPanels(CGroup* group, CGroup* partner);
};

// The installed services, or the headless defaults.
CDuelServices& GetDuelServices();
// Installs services (null restores the defaults). The caller keeps ownership and removes
// them before they go.
void SetDuelServices(CDuelServices* services);
