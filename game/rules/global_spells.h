#pragma once
// The holder of the game-wide spells: one per duel window. Its pending list holds the global
// spells cast this turn, its attached list those in force. Every square adds the holder's
// answers to its own.
#include "game/rules/spell_host.h"

class CGlobalSpells : public CSpellHost {
public:
    CGlobalSpells() = default;
    // Deletes the attached chain (spells are marked in their owners' lists while the board
    // exists).
    ~CGlobalSpells() override;

    // Appends to the spells in force (a global spell resolved).
    void AddSpell(CSpell* spell);
    // Takes the spell off the holder at the end of a game: its riders leave play, it is
    // marked removed for its owner and every node that holds it goes. Returns the new head.
    CSpellList* RemoveSpell(CSpell* spell);
    // Whether a new global spell may be admitted: no visible copy of the card in force or
    // cast this turn unless the newcomer stacks, no objection to targeting the holder
    // (unless skipped), and its own target check.
    bool CanAddSpell(bool skipTargetQuestion, CSpell* spell);

    // Forwarders for the squares' value questions; nothing without spells in force.
    void ApplyArea(CCreature* creature, RuleCode code, int& value);
    void ApplyPairArea(CSpellHost* object, RuleCode code, int& a, int& b);
    void ApplyCasterArea(CPlayer* player, CCreature* creature, RuleCode code, int& value);
    void Apply(RuleCode code, int& value);
    void ApplyPair(RuleCode code, int& a, int& b);
};
