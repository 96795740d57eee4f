#pragma once
// Spell costs: the cost record, the process-wide table of every card id's cost, the cost
// lines the web server sends, and the checksum both duel sides compare at set-up.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/archive.h"
#include "common/card_data.h"

// Six mana amounts and a house. Field order: Clarity, Order, World, Will, Strife, Mystery.
class CSpellCost {
public:
    CSpellCost() = default;
    virtual ~CSpellCost() = default;
    CSpellCost(const CSpellCost&) = default;
    CSpellCost& operator=(const CSpellCost&) = default;

    void Clear();
    // The six amounts in field order; house 0.
    void Set(int clarity, int order, int world, int will, int strife, int mystery);
    // Cleared, then the house with its first and second kind's amounts. For a number that is
    // no house only the house is set.
    void SetFromHouse(int house, int first, int second);
    void AddAll(int clarity, int order, int world, int will, int strife, int mystery);
    // Field by field on the six amounts; the house stays.
    void Add(const CSpellCost& other);
    void Subtract(const CSpellCost& other);
    // A value that is not one of the six kind bits changes nothing and reads 0.
    void AddPower(int kind, int amount);
    int GetPower(int kind) const;

    int GetHouse() const { return m_house; }
    void SetHouse(int house) { m_house = house; }
    // The amount of field 0..5 (Clarity .. Mystery).
    int GetAmount(int field) const { return m_amounts[static_cast<std::size_t>(field)]; }
    int Total() const;

    // Six amounts in field order, then the house, each as a 32-bit integer.
    void Serialize(orv::Archive& ar);

    friend bool operator==(const CSpellCost&, const CSpellCost&) = default;

private:
    int* Field(int kind);
    std::array<std::int32_t, 6> m_amounts{};
    std::int32_t m_house = 0;
};

// 714 costs indexed by card id, all zero at start.
class CSpellCostTable {
public:
    // A copy of the id's record; a zero cost for an id outside 0..713.
    CSpellCost Get(int id) const;
    // False (and nothing stored) for an id outside 0..713.
    bool Set(int id, const CSpellCost& cost);
    void Clear();
    // Both duel sides compare this value; it must come out bit for bit alike.
    std::int32_t Checksum() const;

private:
    std::array<CSpellCost, kCardIdCount> m_costs{};
};

CSpellCostTable& GetSpellCostTable();
CSpellCost GetSpellCost(int id);
std::int32_t SpellCostChecksum();

// One cost line of the web server: "id:first:second:house", a "*" comment or a "!" error.
struct CostLine {
    enum Kind { Cost, Comment, Error, Bad };
    Kind kind = Bad;
    int id = 0, first = 0, second = 0, house = 0;
    std::string text;  // Error: the server's text after "!"; Bad: why the line was refused
};

// Amounts above this are refused: no card costs more, and the editor draws one icon per point.
constexpr int kMaxCostAmount = 99;

CostLine ParseCostLine(std::string_view line);
std::string FormatCostLine(int id, int first, int second, int house);

struct CostLoadResult {
    bool ok = false;          // the end was reached without an error line
    std::string serverError;  // the text of an error line
    int applied = 0;          // cost lines stored
    int refused = 0;          // lines that were neither costs nor comments
};

// Reads lines until `nextLine` gives false, storing each cost line in `table` as it comes.
// An error line stops the reading; what earlier lines set stays set. Refused lines are
// logged and skipped.
CostLoadResult LoadSpellCostLines(const std::function<bool(std::string&)>& nextLine,
                                  CSpellCostTable& table = GetSpellCostTable());
