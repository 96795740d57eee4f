#pragma once
// A deck: a named list of card ids with a house, stored one deck per ".dck" file.
//
// The id list is the deck's one truth: the card text of the file and the card count are
// made from it, and the draw order is rebuilt from it whenever it changes.
//
// File layout (orv::Archive): version 10, name, reserved, house, card count, card text
// ("%d" and a TAB per card, after one leading blank in a deck built up by AddCards).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/archive.h"

class CDeck {
public:
    static constexpr int kFileVersion = 10;
    static constexpr int kMinimumSize = 30;
    // More cards than a deck list can hold make a file corrupt.
    static constexpr int kMaxCards = 1000;
    // Deck files are a few kilobytes; anything larger is not a deck.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;

    CDeck() = default;
    virtual ~CDeck() = default;

    // Storing writes the file layout. Loading reads all of it and checks it (version, house,
    // count, card ids) before changing anything: on a bad or short archive it throws
    // orv::ArchiveError and the deck stays as it was. The draw order is the file order.
    void Serialize(orv::Archive& ar);

    // Whole-file load and save. Every failure (open, read, bad content, write) throws
    // CFileException; a failed load leaves the deck as it was, and a failed save leaves
    // the old file as it was (the new content goes to a temporary file that is renamed).
    void LoadFromFile(const std::filesystem::path& path);
    void SaveToFile(const std::filesystem::path& path) const;

    // Appends n cards of one id (nothing for n of 0 or less) and rewinds the draw.
    void AddCards(int id, int n);
    // Replaces the ids (card text without a leading blank) and rewinds the draw.
    void SetCardIds(std::vector<int> ids);

    // Rewinds the draw; with shuffle set, first mixes the draw order by 300 random swaps.
    // The draw order need not agree between the two computers. `rand15` gives numbers
    // 0..32767; by default the program's own 15-bit generator.
    void ParseCards(bool shuffle, const std::function<int()>& rand15 = {});
    // The next id of the draw order, or -1 once all are drawn.
    int DrawNext();
    void Rewind() { m_drawIndex = 0; }

    // The nation bit of the recruits of the deck's house.
    int GetRecruitKind() const;

    // 30 cards or more pass. Otherwise `ask` shows the text: with forPlaying as a notice
    // (OK; the result is false), else with " Do you want to save this deck anyway?" as a
    // Yes/No question whose Yes gives true. `ask` returns whether Yes was chosen.
    using Ask = std::function<bool(const std::string& text, bool yesNo)>;
    bool CheckMinimumSize(bool forPlaying, const Ask& ask) const;
    std::string MinimumSizeText() const;

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int GetHouse() const { return m_house; }
    void SetHouse(int house) { m_house = house; }
    // Stored with the deck: 1 for a deck the editor made, -1 for one built automatically.
    int GetReserved() const { return m_reserved; }
    void SetReserved(int value) { m_reserved = value; }

    int GetCardCount() const { return static_cast<int>(m_ids.size()); }
    const std::vector<int>& GetCardIds() const { return m_ids; }
    int GetDrawIndex() const { return m_drawIndex; }
    // The card text as stored in the file.
    std::string GetCardText() const;

private:
    void StoreTo(orv::Archive& ar) const;
    void IdsChanged();

    int m_reserved = 0;
    int m_house = 0;
    int m_drawIndex = 0;
    bool m_leadingBlank = true;  // a new deck's text starts with one blank
    std::string m_name;
    std::vector<int> m_ids;        // file order
    std::vector<int> m_drawOrder;  // m_ids, possibly shuffled
};

// True when `name` may be used as one component of a file path: not empty, not ".", no "/"
// or "\", no "..", no control characters. Player and deck names are checked with it before they
// name a folder or a file.
bool IsSafeFileNamePart(std::string_view name);

// "<folder>/<deck name>.dck", the existing file whose name differs only in letter case when
// there is one; nothing when the deck name is not safe.
std::optional<std::filesystem::path> DeckFilePath(const std::filesystem::path& folder, std::string_view deckName);
// The folder of the player's decks in the per-user deck directory: what the deck editor
// saves to and the duel's deck chooser reads. Nothing when the name is not safe.
std::optional<std::filesystem::path> PlayerDeckFolder(std::string_view player);
