#pragma once
// The global cards: they act on the whole game (mana income, recruiting, casting, the hands,
// the terrain of every square) and are held game-wide once they resolve.
#include <cstdint>
#include <span>
#include <vector>

#include "common/card_data.h"
#include "game/cards/card_kit.h"
#include "game/cards/card_factory.h"

// ---- Burst cards: +2 to the owner's next income of their power ----
class CBurstOfWorld final : public CBurstIncomeCard {
public:
    explicit CBurstOfWorld(CPlayer* owner) : CBurstIncomeCard(336, owner, MANA_WORLD) {}
};
class CBurstOfOrder final : public CBurstIncomeCard {
public:
    explicit CBurstOfOrder(CPlayer* owner) : CBurstIncomeCard(338, owner, MANA_ORDER) {}
};
class CBurstOfStrife final : public CBurstIncomeCard {
public:
    explicit CBurstOfStrife(CPlayer* owner) : CBurstIncomeCard(339, owner, MANA_STRIFE) {}
};
class CBurstOfClarity final : public CBurstIncomeCard {
public:
    explicit CBurstOfClarity(CPlayer* owner) : CBurstIncomeCard(340, owner, MANA_CLARITY) {}
};
class CBurstOfMystery final : public CBurstIncomeCard {
public:
    explicit CBurstOfMystery(CPlayer* owner) : CBurstIncomeCard(341, owner, MANA_MYSTERY) {}
};
class CBurstOfWill final : public CBurstIncomeCard {
public:
    explicit CBurstOfWill(CPlayer* owner) : CBurstIncomeCard(337, owner, MANA_WILL) {}
};

// ---- Steady income cards: +1 to the owner's income of their power, every time ----
class CAuraOfWorld final : public CSteadyIncomeCard {
public:
    explicit CAuraOfWorld(CPlayer* owner) : CSteadyIncomeCard(286, owner, MANA_WORLD) {}
};
class CSourceOfWorld final : public CSteadyIncomeCard {
public:
    explicit CSourceOfWorld(CPlayer* owner) : CSteadyIncomeCard(678, owner, MANA_WORLD) {}
};
class CThresholdOfOrder final : public CSteadyIncomeCard {
public:
    explicit CThresholdOfOrder(CPlayer* owner) : CSteadyIncomeCard(287, owner, MANA_ORDER) {}
};
class CSignOfOrder final : public CSteadyIncomeCard {
public:
    explicit CSignOfOrder(CPlayer* owner) : CSteadyIncomeCard(677, owner, MANA_ORDER) {}
};
class CAugurOfStrife final : public CSteadyIncomeCard {
public:
    explicit CAugurOfStrife(CPlayer* owner) : CSteadyIncomeCard(288, owner, MANA_STRIFE) {}
};
class CCauldronOfStrife final : public CSteadyIncomeCard {
public:
    explicit CCauldronOfStrife(CPlayer* owner) : CSteadyIncomeCard(673, owner, MANA_STRIFE) {}
};
class CFocusOfClarity final : public CSteadyIncomeCard {
public:
    explicit CFocusOfClarity(CPlayer* owner) : CSteadyIncomeCard(290, owner, MANA_CLARITY) {}
};
class CPointOfClarity final : public CSteadyIncomeCard {
public:
    explicit CPointOfClarity(CPlayer* owner) : CSteadyIncomeCard(679, owner, MANA_CLARITY) {}
};
class CBalanceOfMystery final : public CSteadyIncomeCard {
public:
    explicit CBalanceOfMystery(CPlayer* owner) : CSteadyIncomeCard(289, owner, MANA_MYSTERY) {}
};
class CRiteOfMystery final : public CSteadyIncomeCard {
public:
    explicit CRiteOfMystery(CPlayer* owner) : CSteadyIncomeCard(674, owner, MANA_MYSTERY) {}
};
class CCenotaphOfWill final : public CSteadyIncomeCard {
public:
    explicit CCenotaphOfWill(CPlayer* owner) : CSteadyIncomeCard(285, owner, MANA_WILL) {}
};
class COculusOfWill final : public CSteadyIncomeCard {
public:
    explicit COculusOfWill(CPlayer* owner) : CSteadyIncomeCard(675, owner, MANA_WILL) {}
};

// Counts the deaths asked about until the next Mystery income, which pays each seat its count
// once: the owner its own losses, the other seat the other side's.
class CPactOfMystery final : public CCard<CSpell> {
public:
    explicit CPactOfMystery(CPlayer* owner);
    RuleAnswer AllowDeathOf(CCreature* creature) override;
    void PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) override;

private:
    std::int32_t m_ownDeaths = 0;
    std::int32_t m_otherDeaths = 0;
    std::int32_t m_armed = 0;
};

// No card may be aimed at anything until the second turn start after it resolved.
class CIntercession final : public CCard<CSpell> {
public:
    explicit CIntercession(CPlayer* owner);
    RuleAnswer AllowTarget(CSpell* spell) override;
    void OnTurnStart() override;

private:
    std::int32_t m_turns = 0;
};

// Every recruit on the board dies unless a spell keeps it alive; monsters are spared.
class CApocalypse final : public CCard<CSpell> {
public:
    explicit CApocalypse(CPlayer* owner);
    void Cast() override;
};

// Structures make their recruits one turn more slowly.
class CFamine final : public CCard<CSpell> {
public:
    explicit CFamine(CPlayer* owner);
    void RecruitRate(int& value) override;
};

// Structures make their recruits one turn faster.
class CProgress final : public CCard<CSpell> {
public:
    explicit CProgress(CPlayer* owner);
    void RecruitRate(int& value) override;
};

// Any player's minion spells may target every creature.
class CInsight final : public CCard<CSpell> {
public:
    explicit CInsight(CPlayer* owner);
    void AcceptsCasterArea(CPlayer* player, CCreature* creature, int& value) override;
};

// The other seat's minion spells may target no creature until the third turn start.
class CBlindingOrb final : public CCard<CSpell> {
public:
    explicit CBlindingOrb(CPlayer* owner);
    void Cast() override;
    void AcceptsCasterArea(CPlayer* player, CCreature* creature, int& value) override;
    void OnTurnStart() override;
    void ClearAttached() override;
    CPlayer* GetBlindedPlayer() const { return m_blinded; }

private:
    CPlayer* m_blinded = nullptr;
    std::int32_t m_turnsLeft = 2;
};

// Water freezes to ice at every turn start.
class CIceAge final : public CCard<CSpell> {
public:
    explicit CIceAge(CPlayer* owner);
    void OnTurnStart() override;
};

// The dry orthogonal neighbours of every water square are flooded until the second turn
// start, when those still under water turn plain.
class CDeluge final : public CCard<CSpell> {
public:
    explicit CDeluge(CPlayer* owner);
    void Cast() override;
    void OnTurnStart() override;
    const std::vector<CSquare*>& GetFlooded() const { return m_flooded; }

private:
    std::int32_t m_turns = 0;
    std::int32_t m_turnsToWait = 1;
    std::vector<CSquare*> m_flooded;
};

// Every visible spell of both seats leaves play.
class CTheUnmagicking final : public CCard<CSpell> {
public:
    explicit CTheUnmagicking(CPlayer* owner);
    void Cast() override;
};

// Both hands are emptied at every turn start.
class CPagesToDust final : public CCard<CSpell> {
public:
    explicit CPagesToDust(CPlayer* owner);
    void OnTurnStart() override;
};

// No structure offers recruits until the fourth turn start.
class CPestilence final : public CCard<CSpell> {
public:
    explicit CPestilence(CPlayer* owner);
    RuleAnswer AllowRecruiting() override;
    void Cast() override;
    void OnTurnStart() override;

private:
    std::int32_t m_turns = 0;
};

// The global card classes for the factory.
std::span<const CCardClass> GlobalCardClasses();
