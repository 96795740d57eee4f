#pragma once
// The square and terrain cards: they act on one square of the board. They change its
// terrain, put a lasting rule on it, or act on the groups that enter it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/cards/card_kit.h"
#include "game/cards/card_factory.h"

class CGroup;
class CSquare;

// ---- Effects made by these cards ----

// One level more for a recruit that came back from a Faerie Circle.
class CFaerieBlessing final : public CEffect17 {
public:
    static constexpr int kId = 2000000030;
    explicit CFaerieBlessing(CPlayer* owner);
    int GetId() override { return kId; }
};

// One level less for a recruit that entered a Fountain of Youth.
class CYouth final : public CEffect17 {
public:
    static constexpr int kId = 2000000045;
    explicit CYouth(CPlayer* owner);
    int GetId() override { return kId; }
};

// One more hand damage for a minion summoned into a Primeval Forest.
class CPrimevalEffect final : public CEffect21 {
public:
    static constexpr int kId = 2000000044;
    explicit CPrimevalEffect(CPlayer* owner);
    int GetId() override { return kId; }
};

// A Mirage's lure on a neighbour square: before the moves, the group standing there is sent
// toward the Mirage.
class CEffect31 final : public CSpell {
public:
    static constexpr int kId = 2000000031;
    CEffect31(CPlayer* owner, CSquare* lure);
    int GetId() override { return kId; }
    void OnBeforeMoves() override;
    CSquare* GetLureSquare() const { return m_lure; }

private:
    CSquare* m_lure;
};

// ---- Cards that only make terrain ----

// Casts the terrain the card makes on its target square and leaves play.
class CTerrainMakingCard : public CCard<CSpell> {
public:
    CTerrainMakingCard(int id, int targetKind, CPlayer* owner);
    void Cast() override;

protected:
    // The new terrain spell for the card's owner.
    virtual CSpell* MakeTerrain() = 0;
};

class CSwampLand final : public CTerrainMakingCard {
public:
    explicit CSwampLand(CPlayer* owner) : CTerrainMakingCard(84, kTargetSquare, owner) {}

protected:
    CSpell* MakeTerrain() override;
};

class CPlains final : public CTerrainMakingCard {
public:
    explicit CPlains(CPlayer* owner) : CTerrainMakingCard(86, kTargetSquare, owner) {}

protected:
    CSpell* MakeTerrain() override;
};

class CForestation final : public CTerrainMakingCard {
public:
    explicit CForestation(CPlayer* owner) : CTerrainMakingCard(89, kTargetSquare, owner) {}

protected:
    CSpell* MakeTerrain() override;
};

class CVoid final : public CTerrainMakingCard {
public:
    explicit CVoid(CPlayer* owner) : CTerrainMakingCard(91, kTargetSquare, owner) {}

protected:
    CSpell* MakeTerrain() override;
};

class CFreeze final : public CTerrainMakingCard {
public:
    explicit CFreeze(CPlayer* owner) : CTerrainMakingCard(197, kTargetSquare, owner) {}

protected:
    CSpell* MakeTerrain() override;
};

// Water that plays its splash.
class CInundate final : public CTerrainMakingCard {
public:
    explicit CInundate(CPlayer* owner);
    void Cast() override;

protected:
    CSpell* MakeTerrain() override;
};

class CMountain final : public CTerrainMakingCard {
public:
    explicit CMountain(CPlayer* owner) : CTerrainMakingCard(85, kTargetTerrain, owner) {}

protected:
    CSpell* MakeTerrain() override;
};

// A town of the neutral side on the square.
class CFoundCity final : public CCard<CSpell> {
public:
    explicit CFoundCity(CPlayer* owner);
    void Cast() override;
};

// The square and its eight neighbours turn to desert, castle squares and towns excepted.
class CWasteland final : public CCard<CSpell> {
public:
    explicit CWasteland(CPlayer* owner);
    void Cast() override;
};

// Every visible spell on the square leaves play.
class CAbatement final : public CCard<CSpell> {
public:
    explicit CAbatement(CPlayer* owner);
    void Cast() override;
};

// As Abatement, and the square turns plain.
class CNullify final : public CCard<CSpell> {
public:
    explicit CNullify(CPlayer* owner);
    void Cast() override;
};

// A plain square where creatures strike weaker; the owner gains Strife while a recruit
// stands there.
class CLimbo final : public CCard<CSpell> {
public:
    explicit CLimbo(CPlayer* owner);
    void Cast() override;
    void HandDamageArea(CCreature* creature, int& value) override;
    void PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) override;
};

// A card that covers the whole connected forest of its square: its cast puts a copy on
// every orthogonal forest neighbour without one, and each copy does the same.
class CSpreadingForest : public CCard<CSpell> {
public:
    CSpreadingForest(int id, CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void Cast() override;
};

// Creatures in the forest lose a level, Undead and Nature creatures excepted; forests that
// appear beside it are taken over after the moves.
class CHauntedForest final : public CSpreadingForest {
public:
    explicit CHauntedForest(CPlayer* owner) : CSpreadingForest(207, owner) {}
    void OnAfterMoves() override;
    void LevelArea(CCreature* creature, int& level) override;
};

// Minions summoned into the forest strike harder.
class CPrimevalForest final : public CSpreadingForest {
public:
    explicit CPrimevalForest(CPlayer* owner) : CSpreadingForest(208, owner) {}
    void OnSpellCast(CSpellHost* host) override;
};

// Water that every group may cross; the other side's groups that enter it drown unless
// they can cross water of their own, and the sea closes.
class CPartedSea final : public CCard<CSpell> {
public:
    explicit CPartedSea(CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    RuleAnswer AllowEnterFrom(CGroup* group, CSquare* from) override;
    RuleAnswer AllowExitTo(CGroup* group, CSquare* to) override;
    void WaterCrossingArea(CCreature* creature, int& value) override;
    void OnGroupEnter(CGroup* group, CSquare* from) override;

private:
    // Set while a creature's own water crossing is asked.
    std::int32_t m_withoutGrant = 0;
};

// No battle is fought with a group on the square.
class CSanctuary final : public CCard<CSpell> {
public:
    explicit CSanctuary(CPlayer* owner);
    void Cast() override;
    void OnTurnStart() override;
    RuleAnswer AllowBattleRound() override;

private:
    // The card shows itself at most once a turn, also in the turn of its cast.
    std::int32_t m_show = 1;
};

// The owner's groups cross the mountain or volcano freely.
class CMountainPass final : public CCard<CSpell> {
public:
    explicit CMountainPass(CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void Cast() override;
    RuleAnswer AllowEnterFrom(CGroup* group, CSquare* from) override;
    RuleAnswer AllowExitTo(CGroup* group, CSquare* to) override;

private:
    RuleAnswer OwnersOnly(CGroup* group) const;
};

// Will and Clarity for the player whose group stands on the square.
class CKumatruLibrary final : public CCard<CSpell> {
public:
    explicit CKumatruLibrary(CPlayer* owner);
    void Cast() override;
    void PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) override;
};

// Every group that enters is healed.
class CHealingSpring final : public CCard<CSpell> {
public:
    explicit CHealingSpring(CPlayer* owner);
    void OnGroupEnter(CGroup* group, CSquare* from) override;
};

// Every recruit that enters is healed and one level younger, once.
class CFountainOfYouth final : public CCard<CSpell> {
public:
    explicit CFountainOfYouth(CPlayer* owner);
    void OnGroupEnter(CGroup* group, CSquare* from) override;
    void ClearAttached() override;
};

// Takes the group standing on the forest square at a turn start away for 2 to 6 turns and
// gives it back healed and one level higher once the square is free.
class CFaerieCircle final : public CCard<CSpell> {
public:
    explicit CFaerieCircle(CPlayer* owner);
    ~CFaerieCircle() override;
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void OnTurnStart() override;
    // Leaving play: a held group comes back and dies.
    void ClearAttached() override;
    std::string DescribeState() override;

    // The group held now (null when none, or when it was deleted meanwhile).
    CGroup* GetHeldGroup() const;
    int GetTurnsLeft() const { return m_turnsLeft; }

private:
    void Hold(CGroup* group);
    void GiveBack();
    // Forgets the held group and its token.
    CGroup* TakeHeld();

    CGroup* m_held = nullptr;
    // A token in the held group's pending list: the group's deletion releases it.
    CSpellRef m_heldToken;
    std::int32_t m_turnsLeft = 0;
};

// Groups beside the Mirage are drawn toward it before the moves; the Mirage and its lures
// vanish when a group reaches it.
class CMirage final : public CCard<CSpell> {
public:
    explicit CMirage(CPlayer* owner);
    RuleAnswer CheckTargetSquare(CSpellHost* square) override;
    void Cast() override;
    void OnGroupEnter(CGroup* group, CSquare* from) override;
};

// No card may be aimed at the square, nor minion cards at the members of a group that
// entered it; creatures on it are one level higher.
class CStoneCircle final : public CCard<CSpell> {
public:
    explicit CStoneCircle(CPlayer* owner);
    void Cast() override;
    void OnGroupEnter(CGroup* group, CSquare* from) override;
    void OnGroupLeave(CGroup* group, CSquare* to) override;
    void ClearAttached() override;
    void LevelArea(CCreature* creature, int& level) override;
    std::string DescribeState() override;
    int GetGuardCount() const { return static_cast<int>(m_guards.size()); }

private:
    void DropGuards();

    CSpellRef m_ward;
    std::vector<CSpellRef> m_guards;
};

// The volcano terrain: only groups that cross mountains enter or leave, and recruits that
// enter are burnt.
class CVolcano final : public CCard<CTerrainSpell> {
public:
    explicit CVolcano(CPlayer* owner);
    int GetTerrainType() override;
    void Cast() override;
    RuleAnswer AllowEnterFrom(CGroup* group, CSquare* from) override;
    RuleAnswer AllowExitTo(CGroup* group, CSquare* to) override;
    void OnGroupEnter(CGroup* group, CSquare* from) override;
};

// The square and terrain card classes for the factory.
std::span<const CCardClass> SquareCardClasses();
