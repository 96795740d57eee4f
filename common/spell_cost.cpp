/*
 * Turns the web server's cost lines into records, keeps them by card id and reduces the whole
 * table to one checksum. The loader takes a line, has it parsed and range-checked, spreads its two
 * amounts over the mana kinds of its house and stores the record. Lookups and the checksum read
 * the process-wide table, so they give the loaded costs only after loading. Sums of amounts wrap
 * at 32 bits instead of overflowing.
 */
#include "common/spell_cost.h"

#include <charconv>

#include "common/log.h"

namespace {

// Kind bit -> field index (Clarity, Order, World, Will, Strife, Mystery), -1 for no kind.
int FieldOfKind(int kind) {
    // Needs exactly one kind; a value with two kind bits set matches no case and gives -1.
    switch (kind) {
    case MANA_CLARITY: return 0;
    case MANA_ORDER: return 1;
    case MANA_WORLD: return 2;
    case MANA_WILL: return 3;
    case MANA_STRIFE: return 4;
    case MANA_MYSTERY: return 5;
    default: return -1;
    }
}

// Sums wrap as on two's-complement hardware; the amounts come from outside and a signed
// overflow must not make two builds disagree.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    // Unsigned addition wraps by definition, and the cast back keeps the bits: 2147483647 + 1
    // gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

void CSpellCost::Clear() {
    m_amounts.fill(0);
    m_house = 0;
}

void CSpellCost::Set(int clarity, int order, int world, int will, int strife, int mystery) {
    m_amounts = {clarity, order, world, will, strife, mystery};
    m_house = 0;
}

void CSpellCost::SetFromHouse(int house, int first, int second) {
    Clear();
    m_house = house;
    // Both start as 0, which is no kind bit, so AddPower ignores them unless GetHousePowers fills
    // them in.
    int k1 = 0, k2 = 0;
    GetHousePowers(house, k1, k2);
    AddPower(k1, first);
    AddPower(k2, second);
}

void CSpellCost::AddAll(int clarity, int order, int world, int will, int strife, int mystery) {
    const std::array<std::int32_t, 6> more{clarity, order, world, will, strife, mystery};
    for (std::size_t i = 0; i < 6; ++i) m_amounts[i] = WrapAdd(m_amounts[i], more[i]);
}

void CSpellCost::Add(const CSpellCost& other) {
    for (std::size_t i = 0; i < 6; ++i) m_amounts[i] = WrapAdd(m_amounts[i], other.m_amounts[i]);
}

void CSpellCost::Subtract(const CSpellCost& other) {
    for (std::size_t i = 0; i < 6; ++i) m_amounts[i] = WrapSub(m_amounts[i], other.m_amounts[i]);
}

int* CSpellCost::Field(int kind) {
    const int f = FieldOfKind(kind);
    return f < 0 ? nullptr : &m_amounts[static_cast<std::size_t>(f)];
}

void CSpellCost::AddPower(int kind, int amount) {
    if (int* field = Field(kind)) *field = WrapAdd(*field, amount);
}

int CSpellCost::GetPower(int kind) const {
    const int f = FieldOfKind(kind);
    return f < 0 ? 0 : m_amounts[static_cast<std::size_t>(f)];
}

int CSpellCost::Total() const {
    // Counts the six amounts only; the house number is not a cost.
    std::int32_t t = 0;
    for (auto a : m_amounts) t = WrapAdd(t, a);
    return t;
}

void CSpellCost::Serialize(orv::Archive& ar) {
    // Both branches must keep the same order and widths, or stored records can no longer be read
    // back.
    if (ar.IsStoring()) {
        for (auto a : m_amounts) ar.WriteInt32(a);
        ar.WriteInt32(m_house);
        return;
    }
    // Read everything first, so a short read leaves the record as it was.
    CSpellCost loaded;
    for (auto& a : loaded.m_amounts) a = ar.ReadInt32();
    loaded.m_house = ar.ReadInt32();
    *this = loaded;
}

CSpellCost CSpellCostTable::Get(int id) const {
    // The range check has to come before the cast, which would turn a negative id into a huge
    // index.
    return IsCardIdInTable(id) ? m_costs[static_cast<std::size_t>(id)] : CSpellCost();
}

bool CSpellCostTable::Set(int id, const CSpellCost& cost) {
    if (!IsCardIdInTable(id)) return false;
    m_costs[static_cast<std::size_t>(id)] = cost;
    return true;
}

void CSpellCostTable::Clear() {
    for (auto& c : m_costs) c.Clear();
}

std::int32_t CSpellCostTable::Checksum() const {
    // s = ((w + s) * 2) rem 2e9 for every card in id order. Everything wraps in 32 bits
    // (the weighted sum included, since the amounts come from the server); the remainder
    // is taken of the signed value and keeps its sign.
    std::int32_t s = 0;
    for (const CSpellCost& c : m_costs) {
        // Amounts weigh 1 to 6 by field and the house is left out. With s = 0, a card with Clarity
        // 1 and World 2 gives w = 1*1 + 3*2 = 7 and s = 14; a following card without costs still
        // doubles it to 28, so the card's place in the table counts too.
        std::uint32_t w = 0;
        for (int i = 0; i < 6; ++i)
            w += static_cast<std::uint32_t>(i + 1) * static_cast<std::uint32_t>(c.GetAmount(i));
        const std::uint32_t doubled = (w + static_cast<std::uint32_t>(s)) * 2u;
        // The cast comes before the remainder: 2100000000 becomes 100000000, but 3000000000 is
        // read as -1294967296 and stays so. An unsigned remainder would give another checksum.
        s = static_cast<std::int32_t>(doubled) % 2000000000;
    }
    return s;
}

CSpellCostTable& GetSpellCostTable() {
    static CSpellCostTable table;
    return table;
}

CSpellCost GetSpellCost(int id) { return GetSpellCostTable().Get(id); }

std::int32_t SpellCostChecksum() { return GetSpellCostTable().Checksum(); }

namespace {

// One decimal number with optional leading blanks and sign, as the lines are written.
bool ReadNumber(std::string_view& s, int& out) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // std::from_chars accepts a minus sign but no plus sign, so the plus is stepped over here.
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    // Also taken for a number too large for an int, so such a line is refused and never wraps.
    if (ec != std::errc()) return false;
    s.remove_prefix(static_cast<std::size_t>(p - s.data()));
    return true;
}

CostLine Refuse(std::string why) {
    CostLine l;
    l.kind = CostLine::Bad;
    l.text = std::move(why);
    return l;
}

}  // namespace

CostLine ParseCostLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    CostLine l;
    if (!line.empty() && line.front() == '!') {
        l.kind = CostLine::Error;
        l.text = std::string(line.substr(1));
        return l;
    }
    if (!line.empty() && line.front() == '*') {
        l.kind = CostLine::Comment;
        return l;
    }
    // All four numbers are read before one is judged. Blanks may stand before a number but not
    // before a colon: "12: 3:2:1" can be read, "12 :3:2:1" is refused. An empty line is refused as
    // well, not treated as a comment.
    int v[4];
    std::string_view rest = line;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (rest.empty() || rest.front() != ':') return Refuse("not four numbers");
            rest.remove_prefix(1);
        }
        if (!ReadNumber(rest, v[i])) return Refuse("not four numbers");
    }
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.empty()) return Refuse("text after the four numbers");
    // The loader relies on these checks: it ignores the result of CSpellCostTable::Set and does
    // not look at the house again.
    if (!IsCardIdInTable(v[0])) return Refuse("card id out of range");
    if (v[1] < 0 || v[1] > kMaxCostAmount || v[2] < 0 || v[2] > kMaxCostAmount) return Refuse("amount out of range");
    if (!IsHouse(v[3])) return Refuse("no such house");
    l.kind = CostLine::Cost;
    l.id = v[0];
    l.first = v[1];
    l.second = v[2];
    l.house = v[3];
    return l;
}

std::string FormatCostLine(int id, int first, int second, int house) {
    // Writes the field order that ParseCostLine reads, without checking ranges; values outside
    // them are refused when read back.
    return std::to_string(id) + ":" + std::to_string(first) + ":" + std::to_string(second) + ":" +
           std::to_string(house);
}

CostLoadResult LoadSpellCostLines(const std::function<bool(std::string&)>& nextLine, CSpellCostTable& table) {
    CostLoadResult r;
    std::string line;
    while (nextLine(line)) {
        const CostLine l = ParseCostLine(line);
        switch (l.kind) {
        case CostLine::Error:
            r.serverError = l.text;
            return r;
        case CostLine::Comment:
            break;
        case CostLine::Cost: {
            CSpellCost c;
            c.SetFromHouse(l.house, l.first, l.second);
            // A later line for the same id replaces the earlier cost, yet both count as applied.
            table.Set(l.id, c);
            ++r.applied;
            break;
        }
        case CostLine::Bad:
            ++r.refused;
            // The line itself may be anything: log only its length, not its bytes.
            QM_Misc::Log("****GLITCH: Ignored spell cost line (" + l.text + "), " + std::to_string(line.size()) +
                             " characters",
                         2);
            break;
        }
    }
    // Says only that the lines ended without an error line; a source with no lines also gives ok,
    // with applied 0, and refused lines do not change it.
    r.ok = true;
    return r;
}
