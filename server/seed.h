#pragma once
// The seed data a new store is filled from: the folder the build writes (data/server).
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/spell_cost.h"

namespace orv_server {

struct SeedAccount {
    std::string name;
    std::vector<std::pair<int, int>> collection;  // card id, copies
};

struct SeedData {
    std::vector<CostLine> costs;
    std::vector<SeedAccount> accounts;
    std::string password;  // of every demo account
};

// Reads costs.txt, accounts.txt, demo_password.txt and collections/<name>.txt. Any bad
// line or missing file makes the whole seed refused, with the reason in `error`.
std::optional<SeedData> LoadSeed(const std::filesystem::path& dir, std::string& error);

// The collection a new player starts with: starter.txt, "id:copies" lines.
std::optional<std::vector<std::pair<int, int>>> LoadStarterCollection(const std::filesystem::path& dir,
                                                                      std::string& error);

// One collection line, "id:copies" (blanks allowed before each number), with a card id of
// 0..713 and 1..99 copies.
std::optional<std::pair<int, int>> ParseCollectionLine(std::string_view line);

}  // namespace orv_server
