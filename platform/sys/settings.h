#pragma once
// The settings store: named keys holding integer and string values, kept in one text file
// per hive. Key and value names are compared without regard to ASCII case and keep the
// spelling they were first written with.
//
// File format (UTF-8 or plain bytes, one entry a line):
//   # comment
//   [Key\Path]            values below belong to this key; values before any header
//   Name = 123            belong to the key with the empty name
//   Name = "text"         \\ \" \n \r \t and \xHH escapes inside quotes
//
// Every change re-reads the file under an exclusive lock, applies itself and writes the
// whole file atomically, so two programs sharing a hive do not undo each other's changes.
// Reads notice when another program replaced the file. A damaged file never stops the
// program: unreadable lines are skipped and logged, their values fall back to the callers'
// defaults, and the damaged original is kept beside the file (".bad") before the next write.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class SettingsStore {
public:
    explicit SettingsStore(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    // A string value is read as an integer when it is a complete decimal number; an integer
    // value is read as a string in decimal. Anything else gives the default.
    std::int32_t getInt(std::string_view key, std::string_view name, std::int32_t def);
    std::string getString(std::string_view key, std::string_view name, std::string_view def);
    std::optional<std::int32_t> readInt(std::string_view key, std::string_view name);
    std::optional<std::string> readString(std::string_view key, std::string_view name);

    // False (logged) when the name cannot be stored (control characters, '=' or ']' where
    // the format cannot hold them) or the file cannot be written; the old file then stays.
    bool setInt(std::string_view key, std::string_view name, std::int32_t value);
    bool setString(std::string_view key, std::string_view name, std::string_view value);
    // True when the value or key existed and is gone.
    bool deleteValue(std::string_view key, std::string_view name);
    bool deleteKey(std::string_view key);

    bool hasKey(std::string_view key);
    // Names as first written, in case-insensitive order.
    std::vector<std::string> keyNames();
    std::vector<std::string> valueNames(std::string_view key);

    // Problems found by the last reading of the file (empty when it was sound).
    std::vector<std::string> loadProblems();

    // Text form of a set of values; used for the file and for checking parsers.
    struct Value {
        std::string name;
        bool isInt = false;
        std::int32_t intValue = 0;
        std::string text;
    };
    struct Key {
        std::string name;
        std::map<std::string, Value> values;  // by lower-case name
    };
    using Tree = std::map<std::string, Key>;  // by lower-case name
    static Tree parse(std::string_view text, std::vector<std::string>* problems);
    static std::string serialize(const Tree& tree);

private:
    struct Stamp {
        bool exists = false;
        std::uint64_t dev = 0, ino = 0, size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampOfFile() const;
    void refreshLocked();
    void loadLocked();
    const Value* findLocked(std::string_view key, std::string_view name);
    template <class Change>
    bool modify(const char* what, Change change);
    // Writes one value under its key; `value.name` is not used.
    bool setValue(std::string_view key, std::string_view name, const Value& value);

    std::filesystem::path file_;
    std::mutex mutex_;
    Tree tree_;
    Stamp stamp_;
    bool loaded_ = false;
    std::vector<std::string> problems_;
    bool damaged_ = false;  // the file on disk is kept as ".bad" before the next write
};

enum class Hive { Machine, User };

// The process-wide store of a hive: configDir()/machine.settings or user.settings.
SettingsStore& settings(Hive hive);

}  // namespace plat
