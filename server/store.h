#pragma once
// The server's store: accounts with hashed passwords, their collections and the spell
// costs, in one SQLite file. Every statement binds its values; no text from outside is
// ever part of SQL. Safe to use from the web part's worker threads.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/seed.h"

struct sqlite3;

namespace orv_server {

// Account names: 1..16 letters, digits, "_" or "-" (what the login box takes, and safe in
// any path, URL or line).
bool IsValidAccountName(std::string_view name);

struct CostRow {
    int id, first, second, house;
};

class Store {
public:
    // Opens or creates the store file. Nothing, with the reason in `error`, on failure.
    static std::unique_ptr<Store> Open(const std::filesystem::path& file, std::string& error);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool IsSeeded();
    // Fills an empty store: costs, and each account with its collection and the seed's
    // password (hashed). All or nothing.
    bool Seed(const SeedData& seed, std::string& error);

    // Adds an account; its password is stored only as hashes.
    bool AddAccount(std::string_view name, std::string_view password, std::string& error);

    // Whether `digest` is the password digest of the account's password. An unknown
    // account costs as much time as a known one and gives the same answer as a wrong
    // password.
    bool CheckDigest(std::string_view name, long long digest);
    // Whether `password` is the account's password.
    bool CheckPassword(std::string_view name, std::string_view password);

    // The account's cards in card id order; nothing for an unknown account.
    std::optional<std::vector<std::pair<int, int>>> Collection(std::string_view name);
    std::vector<CostRow> Costs();

private:
    Store() = default;
    bool Exec(const char* sql, std::string& error);
    std::optional<std::string> HashOf(std::string_view name, const char* column);
    bool InsertAccount(std::string_view name, std::string_view password, std::string& error);

    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
    std::string m_dummyHash;  // verified against for unknown accounts
};

}  // namespace orv_server
