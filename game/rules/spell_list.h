#pragma once
// Spell lists: the reference-counted, doubly linked chains of spells that every host, card
// and player keeps, with removal marks, the rule-question walks and the value broadcasts.
#include <string>

#include "game/rules/rule_codes.h"

class CCreature;
class CGroup;
class CPlayer;
class CSpell;
class CSpellCost;
class CSpellHost;
class CSquare;

// A counted reference: while it holds a spell, the spell's reference count includes it, and
// the release of the last count deletes the spell.
class CSpellRef {
public:
    CSpellRef() = default;
    explicit CSpellRef(CSpell* spell) { Assign(spell); }
    CSpellRef(const CSpellRef& other) : CSpellRef(other.m_spell) {}
    CSpellRef& operator=(const CSpellRef& other) {
        Assign(other.m_spell);
        return *this;
    }
    ~CSpellRef() { Release(); }

    // A count on the spell for the length of an operation that may drop the spell from its
    // lists; empty when no list holds the spell (holding it would delete it at the end).
    static CSpellRef WhileHeld(CSpell* spell);

    // Takes a count on the new spell before releasing the old one.
    void Assign(CSpell* spell);
    void Release();
    CSpell* Get() const { return m_spell; }
    CSpell* operator->() const { return m_spell; }
    explicit operator bool() const { return m_spell != nullptr; }

private:
    friend class CSpellList;
    // Lets go of the pointer without touching the count (the spell is being destroyed).
    void Abandon() { m_spell = nullptr; }

    CSpell* m_spell = nullptr;
};

// One node of a spell chain; a chain is named by its head node. Nodes are made with new and
// destroyed only through DeleteChain, DeleteNode, Remove, RemoveSpell and DeleteAll.
//
// Removal during a walk: taking a spell out of play only marks its node, and walks step over
// marked nodes. Nodes that are unlinked or deleted while any walk runs are kept (marked, with
// their links) until the outermost walk has ended, and a walk keeps a count on the spell it
// is calling, so code called from a walk may change the lists without pulling the ground from
// under the walk.
class CSpellList {
public:
    explicit CSpellList(CSpell* spell = nullptr);
    CSpellList(const CSpellList&) = delete;
    CSpellList& operator=(const CSpellList&) = delete;

    // Destroys the chain from `head` on, last node first. Null is an empty chain.
    static void DeleteChain(CSpellList* head);
    // Unlinks one node from its neighbours and destroys it alone.
    static void DeleteNode(CSpellList* node);

    CSpell* GetSpell() const { return m_spell.Get(); }
    bool IsMarked() const { return m_mark != 0; }
    void SetMark(bool mark) { m_mark = mark ? 1 : 0; }
    CSpellList* GetNext() const { return m_next; }
    CSpellList* GetPrev() const { return m_prev; }

    // The first node with an empty reference (only a head made empty has one) takes the
    // spell; otherwise a new node is linked after the last. Returns the node that holds it.
    CSpellList* Append(CSpell* spell);
    CSpellList* Next(bool skipMarked) const;
    CSpellList* Prev(bool skipMarked) const;

    // Marks the first node (this one always looked at, marked ones after it skipped) that
    // holds the spell; nothing when none does.
    void Mark(CSpell* spell);
    // 1 for this node plus the unmarked nodes after it.
    int Count() const;
    // The first spell with the id (this node always looked at, marked ones after it
    // skipped), or null.
    CSpell* FindById(int id) const;
    // Whether an unmarked node holds a spell of the same card as `spell`.
    bool HasSameCard(CSpell* spell) const;
    // Whether any node holds a spell with the id / holds this very spell.
    bool ContainsId(int id) const;
    bool Contains(const CSpell* spell) const;
    // Whether an unmarked spell asks for the square's spell marker: visible, no square
    // overlay, not a terrain, not a manifestation.
    bool HasMarkedSquare() const;
    // The square picture of the last unmarked spell that replaces it (the spell attached
    // last wins) / the first square overlay.
    bool FindSquarePicture(std::string& name) const;
    bool FindSquareOverlay(std::string& name) const;

    // Unlinks and destroys the first node from here that holds the spell, marks not looked
    // at. `head` names the chain's head (this node when null). Returns the new head: the old
    // one, its successor when the head went, null when the chain is now empty.
    CSpellList* Remove(CSpell* spell, CSpellList* head = nullptr);
    // The same for every node that holds the spell.
    CSpellList* RemoveSpell(CSpell* spell, CSpellList* head);
    // Destroys the chain from here, last node first; while the board exists, each spell is
    // first marked removed in its owner's active list.
    void DeleteAll();

    // Rule questions, asked of every unmarked spell once in list order and merged; 2 when
    // no spell answers. A node without a spell ends the walk.
    RuleAnswer Query(RuleCode code);
    RuleAnswer QueryA(RuleCode code, CCreature* a);
    RuleAnswer QueryA2(RuleCode code, CSpell* a);
    RuleAnswer QueryA3(RuleCode code, CSpellHost* a);
    RuleAnswer QueryAB(RuleCode code, CCreature* a, CGroup* b);
    RuleAnswer QueryAB2(RuleCode code, CGroup* a, CSquare* b);

    // Value broadcasts: every unmarked spell, in list order, reads and changes the values.
    void Apply(RuleCode code, int& value);
    void ApplyArea(CCreature* creature, RuleCode code, int& value);
    void ApplyPair(RuleCode code, int& a, int& b);
    void ApplyPairArea(CSpellHost* object, RuleCode code, int& a, int& b);
    void ApplyCaster(CPlayer* player, RuleCode code, int& value);
    void ApplyCasterArea(CPlayer* player, CCreature* creature, RuleCode code, int& value);
    void ApplyPlayerIncome(CPlayer* player, RuleCode code, int& income, int& powerBit);
    void ApplyCost(RuleCode code, CSpell* spell, CSpellCost& cost);

    // Held by every walk that calls out to spell code. Other code that walks a chain while
    // calling spells may hold one too.
    class WalkGuard {
    public:
        WalkGuard();
        ~WalkGuard();
        WalkGuard(const WalkGuard&) = delete;
        WalkGuard& operator=(const WalkGuard&) = delete;
    };

private:
    friend class CSpell;
    ~CSpellList() = default;

    // Unlinks the first node from here that holds the spell without releasing the count
    // (the spell is being destroyed). Returns the new head as Remove does.
    CSpellList* ForgetSpell(const CSpell* spell, CSpellList* head);
    void Unlink();
    static void Dispose(CSpellList* node);
    static void FlushDisposed();
    template <class F>
    RuleAnswer AskEach(F&& ask);
    template <class F>
    void ForEachSpell(F&& call);

    std::int32_t m_mark = 0;
    CSpellList* m_next = nullptr;
    CSpellList* m_prev = nullptr;
    CSpellRef m_spell;
};
