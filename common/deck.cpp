/*
 * Keeps a deck's card ids, turns them into the file's card text and back, and deals them in file
 * or shuffled order. m_ids is what gets saved; m_drawOrder is a copy that IdsChanged() rebuilds,
 * so shuffling never alters the file order. Loading fills a separate deck and moves it into place
 * only after its checks. The free functions at the end turn player and deck names into paths,
 * after refusing names that could lead out of their folder.
 */
#include "common/deck.h"

#include <climits>
#include <cstdint>
#include <utility>

#include "common/card_data.h"
#include "common/directories.h"
#include "common/file_errors.h"
#include "common/random.h"
#include "common/server_config.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace {

// The C library's decimal conversion: leading white space, a sign, digits; no digits give
// 0. Out-of-range values saturate instead of overflowing.
int DecimalOf(std::string_view token) {
    std::size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    std::int64_t v = 0;
    // Stops at the first character that is not a digit, so "12x" gives 12.
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        v = v * 10 + (token[i] - '0');
        // The cap is one above INT_MAX, so that -2147483648 can still be reached; a positive value
        // is brought down to INT_MAX below. Capping at each digit keeps v * 10 within 64 bits.
        if (v > static_cast<std::int64_t>(INT_MAX) + 1) v = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}

// The ids of a card text: each TAB ends a token; text after the last TAB is no card.
std::vector<int> IdsOfText(std::string_view text, std::size_t limit) {
    std::vector<int> ids;
    std::size_t start = 0;
    // "5", TAB, "7", TAB, "9" gives 5 and 7. Reading also stops at the limit, which keeps the list
    // as short as the stored count.
    for (std::size_t i = 0; i < text.size() && ids.size() < limit; ++i) {
        if (text[i] != '\t') continue;
        ids.push_back(DecimalOf(text.substr(start, i - start)));
        start = i + 1;
    }
    return ids;
}

}  // namespace

std::string CDeck::GetCardText() const {
    // Ids 12 and 7 in a new deck give a blank, "12", TAB, "7", TAB. DecimalOf() skips the blank on
    // loading.
    std::string text = m_leadingBlank ? " " : "";
    for (int id : m_ids) {
        text += std::to_string(id);
        text += '\t';
    }
    return text;
}

// Has to follow every change of m_ids, or DrawNext() would go on dealing the old cards.
void CDeck::IdsChanged() {
    m_drawOrder = m_ids;
    m_drawIndex = 0;
}

// The order of these writes is the file layout, and Serialize() reads the fields back in the same
// order.
void CDeck::StoreTo(orv::Archive& ar) const {
    ar.WriteInt32(kFileVersion);
    ar.WriteString(m_name);
    ar.WriteInt32(m_reserved);
    ar.WriteInt32(m_house);
    ar.WriteInt32(GetCardCount());
    ar.WriteString(GetCardText());
}

void CDeck::Serialize(orv::Archive& ar) {
    if (ar.IsStoring()) {
        StoreTo(ar);
        return;
    }
    const std::int32_t version = ar.ReadInt32();
    if (version != kFileVersion)
        throw orv::ArchiveError("deck file version " + std::to_string(version) + ", expected " +
                                std::to_string(kFileVersion));
    CDeck d;
    d.m_name = ar.ReadString();
    d.m_reserved = ar.ReadInt32();
    d.m_house = ar.ReadInt32();
    const std::int32_t count = ar.ReadInt32();
    const std::string text = ar.ReadString();
    // House 0, the value of a new deck, is accepted as well as 1 to kHouseCount.
    if (d.m_house < 0 || d.m_house > kHouseCount) throw orv::ArchiveError("deck house " + std::to_string(d.m_house));
    if (count < 0 || count > kMaxCards) throw orv::ArchiveError("deck card count " + std::to_string(count));
    d.m_ids = IdsOfText(text, static_cast<std::size_t>(count));
    if (d.m_ids.size() != static_cast<std::size_t>(count))
        throw orv::ArchiveError("deck card count " + std::to_string(count) + " but " + std::to_string(d.m_ids.size()) +
                                " cards in its list");
    for (int id : d.m_ids)
        if (!IsCardId(id)) throw orv::ArchiveError("deck card id " + std::to_string(id));
    // Remembered so that saving the deck again writes the blank again.
    d.m_leadingBlank = !text.empty() && text.front() == ' ';
    d.IdsChanged();
    *this = std::move(d);
}

void CDeck::LoadFromFile(const std::filesystem::path& path) {
    std::error_code ec;
    // The size is checked first, so an oversized file is refused without being read.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw CFileException("Cannot open deck file " + path.string() + ": " + ec.message(), ec.value());
    if (size > kMaxFileBytes) throw CFileException("Deck file " + path.string() + " is too large");
    std::optional<std::string> bytes = plat::readFile(path, kMaxFileBytes);
    if (!bytes) throw CFileException("Cannot read deck file " + path.string());
    // Callers need to catch only CFileException: archive errors are rethrown as that type, with
    // the path added.
    try {
        orv::Archive ar = orv::Archive::ForLoading(std::move(*bytes));
        CDeck d;
        d.Serialize(ar);
        *this = std::move(d);
    } catch (const orv::ArchiveError& e) {
        throw CFileException("Bad deck file " + path.string() + ": " + e.what());
    }
    m_drawIndex = 0;
}

void CDeck::SaveToFile(const std::filesystem::path& path) const {
    orv::Archive ar = orv::Archive::ForStoring();
    // The whole content is built in memory before the file is touched.
    StoreTo(ar);
    std::string error;
    if (!plat::writeFileAtomic(path, ar.Bytes(), &error))
        throw CFileException("Cannot write deck file " + path.string() + ": " + error);
}

void CDeck::AddCards(int id, int n) {
    if (n <= 0) return;
    // Cuts n to the room left: 998 cards and n of 5 add 2, and a full deck adds none.
    if (n > kMaxCards - GetCardCount()) n = kMaxCards - GetCardCount();
    m_ids.insert(m_ids.end(), static_cast<std::size_t>(n > 0 ? n : 0), id);
    IdsChanged();
}

void CDeck::SetCardIds(std::vector<int> ids) {
    if (ids.size() > static_cast<std::size_t>(kMaxCards)) ids.resize(kMaxCards);
    m_ids = std::move(ids);
    m_leadingBlank = false;
    IdsChanged();
}

void CDeck::ParseCards(bool shuffle, const std::function<int()>& rand15) {
    // Starts again from the file order, so repeated shuffles do not build on each other.
    IdsChanged();
    const std::int64_t count = static_cast<std::int64_t>(m_drawOrder.size());
    if (!shuffle || count < 1) return;
    auto draw = [&]() -> std::size_t {
        std::int64_t r = rand15 ? rand15() : LocalRandom();
        // `rand15` comes from the caller; a number outside its range would give an index outside
        // the deck.
        r = r < 0 ? 0 : (r > kLocalRandomMax ? kLocalRandomMax : r);
        // (r * count - 1) / 32767 truncates towards 0, so it lies in 0..count-1.
        return static_cast<std::size_t>((r * count - 1) / kLocalRandomMax);
    };
    for (int k = 0; k < 300; ++k) {
        // The two may be equal, and that swap changes nothing.
        const std::size_t i = draw();
        const std::size_t j = draw();
        std::swap(m_drawOrder[i], m_drawOrder[j]);
    }
}

int CDeck::DrawNext() {
    // The index stays at the end, so further calls keep giving -1 until a rewind or a change of
    // the ids.
    if (m_drawIndex < 0 || static_cast<std::size_t>(m_drawIndex) >= m_drawOrder.size()) return -1;
    return m_drawOrder[static_cast<std::size_t>(m_drawIndex++)];
}

int CDeck::GetRecruitKind() const {
    switch (m_house) {
    case 1: return 4;
    case 2: return 8;
    case 3: return 2048;
    case 4: return 512;
    case 5: return 16;
    case 6: return 1;
    case 7: return 256;
    case 8: return 128;
    case 9: return 1024;
    case 10: return 64;
    case 11: return 32;
    // Also covers house 0 and numbers outside the table, as SetHouse() takes any value.
    default: return 2;
    }
}

std::string CDeck::MinimumSizeText() const {
    return "Playing " + QM_Misc::GetProductName() + " requires a deck of at least " + std::to_string(kMinimumSize) +
           " cards. This deck has only " + std::to_string(GetCardCount()) + " cards.";
}

bool CDeck::CheckMinimumSize(bool forPlaying, const Ask& ask) const {
    if (GetCardCount() >= kMinimumSize) return true;
    if (forPlaying) {
        if (ask) ask(MinimumSizeText(), false);
        return false;
    }
    // Without a callback nobody can say Yes, so a small deck is refused.
    return ask && ask(MinimumSizeText() + " Do you want to save this deck anyway?", true);
}

bool IsSafeFileNamePart(std::string_view name) {
    // Two dots are refused anywhere, so "a..b" fails too.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

std::optional<std::filesystem::path> DeckFilePath(const std::filesystem::path& folder, std::string_view deckName) {
    // The name is checked before it becomes part of a path; the extension is added afterwards.
    if (!IsSafeFileNamePart(deckName)) return std::nullopt;
    // "Fire.DCK" and "fire.dck" name one deck: the file that exists is the one meant.
    std::filesystem::path p = plat::resolvePath(folder, std::string(deckName) + ".dck");
    if (p.empty()) return std::nullopt;
    return p;
}

std::optional<std::filesystem::path> PlayerDeckFolder(std::string_view player) {
    if (!IsSafeFileNamePart(player)) return std::nullopt;
    const std::string decks = QM_Misc::GetDirectory(QM_Misc::kDeckDir);
    // Having no deck directory gives the same empty result as a refused name.
    if (decks.empty()) return std::nullopt;
    std::filesystem::path p = plat::resolvePath(decks, player);
    if (p.empty()) return std::nullopt;
    return p;
}
