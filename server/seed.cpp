/*
 * Turns the seed folder's text files into checked values in memory. A file is first cut into
 * cleaned lines, each line is then parsed and range-checked, and the results gather in a value
 * that is handed out only when complete. The starter collection takes the same path as the demo
 * accounts' collections. No state is kept between calls and the database is not touched here; the
 * store writes the finished data later.
 */
#include "server/seed.h"

#include <charconv>
#include <sstream>

#include "platform/sys/files.h"
#include "server/store.h"

namespace orv_server {

namespace {

constexpr std::uint64_t kMaxSeedFile = 1u << 20;

// The lines of a seed file without comments, blank lines and line ends.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& p, std::string& error) {
    auto text = plat::readFile(p, kMaxSeedFile);
    if (!text) {
        error = "cannot read " + p.string();
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // The star marks a comment only in the first column; after a leading blank it reaches the
        // parser as data.
        if (line.empty() || line.front() == '*') continue;
        lines.push_back(line);
    }
    return lines;
}

// Takes one decimal number off the front of s, so successive calls walk along a line. A minus sign
// is read but a plus sign is not. A number too large for int fails and leaves v as it was.
bool ReadNumber(std::string_view& s, int& v) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc()) return false;
    s.remove_prefix(static_cast<std::size_t>(p - s.data()));
    return true;
}

std::optional<std::vector<std::pair<int, int>>> ReadCollection(const std::filesystem::path& p, const std::string& whose,
                                                               std::string& error) {
    auto lines = ReadLines(p, error);
    if (!lines) return std::nullopt;
    std::vector<std::pair<int, int>> cards;
    for (const auto& line : *lines) {
        auto entry = ParseCollectionLine(line);
        if (!entry) {
            error = "bad line in the collection of " + whose + ": " + line;
            return std::nullopt;
        }
        // Repeated card ids stay in file order. The store writes them with INSERT OR REPLACE, so
        // the last line for a card wins.
        cards.push_back(*entry);
    }
    return cards;
}

}  // namespace

std::optional<std::vector<std::pair<int, int>>> LoadStarterCollection(const std::filesystem::path& dir,
                                                                      std::string& error) {
    return ReadCollection(dir / "starter.txt", "a new player", error);
}

// "12: 3" gives card 12 with 3 copies. "12 :3" fails because the blank still stands before the
// colon, and "12:3x" fails because text is left over.
std::optional<std::pair<int, int>> ParseCollectionLine(std::string_view line) {
    int id = 0, copies = 0;
    if (!ReadNumber(line, id) || line.empty() || line.front() != ':') return std::nullopt;
    line.remove_prefix(1);
    if (!ReadNumber(line, copies) || !line.empty()) return std::nullopt;
    if (!IsCardIdInTable(id) || copies < 1 || copies > 99) return std::nullopt;
    return std::make_pair(id, copies);
}

std::optional<SeedData> LoadSeed(const std::filesystem::path& dir, std::string& error) {
    SeedData seed;
    auto costs = ReadLines(dir / "costs.txt", error);
    if (!costs) return std::nullopt;
    for (const auto& line : *costs) {
        CostLine c = ParseCostLine(line);
        if (c.kind != CostLine::Cost) {
            error = "bad line in costs.txt: " + line;
            return std::nullopt;
        }
        seed.costs.push_back(c);
    }

    auto password = ReadLines(dir / "demo_password.txt", error);
    if (!password) return std::nullopt;
    // The password has been through ReadLines: trailing spaces are gone, leading ones remain, and
    // it cannot begin with a star.
    if (password->size() != 1) {
        error = "demo_password.txt must hold one password line";
        return std::nullopt;
    }
    seed.password = password->front();

    auto names = ReadLines(dir / "accounts.txt", error);
    if (!names) return std::nullopt;
    for (const auto& name : *names) {
        // Checked before the name becomes part of a path. A name listed twice passes here but
        // fails at the store's primary key, which ignores case.
        if (!IsValidAccountName(name)) {
            error = "bad account name in accounts.txt: " + name;
            return std::nullopt;
        }
        auto cards = ReadCollection(dir / "collections" / (name + ".txt"), name, error);
        if (!cards) return std::nullopt;
        seed.accounts.push_back({name, std::move(*cards)});
    }
    return seed;
}

}  // namespace orv_server
