#pragma once
// The base of everything a spell can be attached to: squares, groups, creatures, spells and
// the holder of the game-wide spells.
#include "game/rules/rule_codes.h"
#include "game/rules/spell_list.h"

class CSpellHost {
public:
    CSpellHost() = default;
    CSpellHost(const CSpellHost&) = delete;
    CSpellHost& operator=(const CSpellHost&) = delete;
    // Deletes the pending chain and whatever attached chain the derived class left.
    virtual ~CSpellHost();

    // The seven host questions: over the attached list with the matching walk, 2 when it is
    // empty. Derived hosts add further lists.
    virtual RuleAnswer QueryAB(RuleCode code, CCreature* a, CGroup* b);
    virtual RuleAnswer QueryA(RuleCode code, CCreature* a);
    virtual RuleAnswer QueryA2(RuleCode code, CSpell* a);
    virtual RuleAnswer QueryA3(RuleCode code, CSpellHost* a);
    virtual RuleAnswer QueryAB2(RuleCode code, CGroup* a, CSquare* b);
    // QueryAB2 with no square.
    virtual RuleAnswer QueryA2B0(RuleCode code, CGroup* a);
    virtual RuleAnswer Query(RuleCode code);

    // What the host is; squares, groups and creatures answer with themselves.
    virtual CSquare* AsSquare() { return nullptr; }
    virtual CGroup* AsGroup() { return nullptr; }
    virtual CCreature* AsCreature() { return nullptr; }

    // The attached list from its first unmarked node (null when none is left).
    CSpellList* GetAttachedSpells() const;
    // The attached chain's head node, marked or not.
    CSpellList* GetAttachedHead() const { return m_attached; }
    CSpellList* GetPendingSpells() const { return m_pending; }

    // Removes the first attached node that holds the spell; returns the new head.
    CSpellList* DetachSpell(CSpell* spell);
    // Removes every attached node that holds the spell; returns the new head.
    CSpellList* RemoveAttachedSpell(CSpell* spell);

    void AddPendingSpell(CSpell* spell);
    // Removes every pending node that holds the spell; a spell that is not a group spell
    // and has a target square has that square redrawn.
    void RemovePendingSpell(CSpell* spell);
    void ClearPendingSpells();

protected:
    // Appends to the attached list, making it on first use.
    void AppendAttached(CSpell* spell);
    // Takes the whole attached chain away from the host (the caller disposes of it).
    CSpellList* TakeAttached();

    CSpellList* m_pending = nullptr;
    CSpellList* m_attached = nullptr;
};
