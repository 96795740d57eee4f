/*
 * Stores settings as text in an INI-like file of keys that hold integer or text values, and allows
 * for other programs writing the same file. Reads go through a tree in memory that is reloaded
 * when the file's stamp has changed. A write takes the store's mutex, then tries for the lock
 * file, refreshes, changes a copy of the tree, writes that copy out and only then adopts it.
 * Methods ending in Locked expect mutex_ to be held. Damaged lines are skipped and listed, and a
 * damaged file is put aside under another name before it is rewritten.
 */
#include "platform/sys/settings.h"

#include "platform/sys/dirs.h"
#include "platform/sys/files.h"
#include "platform/sys/syslog.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {
namespace {

constexpr std::uint64_t kMaxFileBytes = 1u << 20;
// Twenty problems plus one closing line, so a badly broken file gives 21 entries at most.
constexpr size_t kMaxProblemsKept = 20;

// Only ASCII letters are folded, whatever the locale: "Sound" and "SOUND" meet, while the two
// cases of an accented letter stay different names.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool hasControl(std::string_view s) {
    for (unsigned char c : s) {
        if (isControl(c)) return true;
    }
    return false;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Accepts an optional minus and digits, nothing else: "-5" and "007" pass, while "", "-", "+5" and
// " 5" do not. 2147483648 is refused too, since from_chars reports a number outside 32 bits as an
// error.
std::optional<std::int32_t> parseDecimal(std::string_view s) {
    if (s.empty()) return std::nullopt;
    size_t digits = (s.front() == '-') ? 1 : 0;
    if (digits == s.size()) return std::nullopt;
    for (size_t i = digits; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    }
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text between the quotes of `s` (which starts with '"'), or nothing when malformed.
std::optional<std::string> unquote(std::string_view s, const char** why) {
    std::string out;
    // Starts behind the opening quote. After the loop, i must stand on the closing one: "ab\" runs
    // to the end because its last quote is escaped, and is reported as unclosed.
    size_t i = 1;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') break;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == s.size()) break;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                int hi = i + 1 < s.size() ? hexDigit(s[i + 1]) : -1;
                int lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    *why = "bad \\x escape";
                    return std::nullopt;
                }
                // For \x41 this is 4 * 16 + 1 = 65, the letter A; the two digits are then skipped.
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                *why = "unknown escape";
                return std::nullopt;
        }
    }
    if (i >= s.size() || s[i] != '"') {
        *why = "missing closing quote";
        return std::nullopt;
    }
    if (i + 1 != s.size()) {
        *why = "text after the closing quote";
        return std::nullopt;
    }
    return out;
}

// Inverse of unquote: line breaks and other control characters become escapes, because a raw
// newline would split the value over two lines. Byte 0x1B comes out as \x1B; bytes from 0x80 up
// pass unchanged.
std::string quote(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (isControl(static_cast<unsigned char>(c))) {
                    out += "\\x";
                    out += hex[(static_cast<unsigned char>(c) >> 4) & 15];
                    out += hex[static_cast<unsigned char>(c) & 15];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// Names the file format can hold unambiguously.
bool validKeyName(std::string_view s) { return !hasControl(s) && trim(s).size() == s.size(); }

// Names are written without quotes, so one that would read back differently is refused: "a=b"
// would be split at the sign, and "#a" would be taken for a remark. The empty name is allowed; its
// line reads back from "= 5".
bool validValueName(std::string_view s) {
    if (hasControl(s) || trim(s).size() != s.size()) return false;
    if (s.find('=') != std::string_view::npos) return false;
    return s.empty() || (s.front() != '#' && s.front() != ';' && s.front() != '[');
}

// Quoting is what tells the types apart on reading: the text 42 is written as "42", the integer 42
// without quotes.
void appendValueLine(std::string& out, const SettingsStore::Value& v) {
    out += v.name;
    out += " = ";
    out += v.isInt ? std::to_string(v.intValue) : quote(v.text);
    out += '\n';
}

// Holds the store's lock file for one read-modify-write. Another program holds it only for
// the moment of a write; a lock that does not come within a short while is not waited for.
class FileLock {
public:
    explicit FileLock(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        // Up to 200 tries 10 ms apart, about two seconds in all. A lock held elsewhere or a call
        // interrupted by a signal is worth another try; other errors end the loop at once.
        for (int i = 0; i < 200; ++i) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sysLog("Settings lock " + path.string() + " not taken; writing without it");
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
    bool locked_ = false;
};

}  // namespace

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) {}

// Does not give up on a damaged file: a bad line is reported, if `problems` is given, and left
// out, and reading goes on with the next.
SettingsStore::Tree SettingsStore::parse(std::string_view text, std::vector<std::string>* problems) {
    Tree tree;
    auto problem = [&](size_t line, const std::string& why) {
        if (!problems) return;
        if (problems->size() < kMaxProblemsKept) {
            problems->push_back("line " + std::to_string(line) + ": " + why);
        } else if (problems->size() == kMaxProblemsKept) {
            problems->push_back("further damaged lines not listed");
        }
    };

    Key* current = nullptr;
    bool skipping = false;  // values below a damaged header belong to no known key
    auto keyFor = [&](std::string_view name) -> Key* {
        // A key that appears twice is merged into one and keeps the spelling of its first header.
        Key& k = tree[lower(name)];
        if (k.name.empty()) k.name = std::string(name);
        return &k;
    };

    size_t lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;

        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            std::string_view name = line.substr(1);
            if (name.empty() || name.back() != ']') {
                problem(lineNo, "section header without ']'");
                skipping = true;
                continue;
            }
            name.remove_suffix(1);
            if (!validKeyName(name)) {
                problem(lineNo, "unusable key name");
                skipping = true;
                continue;
            }
            current = keyFor(name);
            skipping = false;
            continue;
        }
        if (skipping) {
            problem(lineNo, "value under a damaged section header");
            continue;
        }
        // The first sign splits the line, so the value may hold more of them: a = "b=c" gives the
        // name a and the text b=c.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            problem(lineNo, "not a value line");
            continue;
        }
        std::string_view name = trim(line.substr(0, eq));
        std::string_view raw = trim(line.substr(eq + 1));
        if (!validValueName(name)) {
            problem(lineNo, "unusable value name");
            continue;
        }
        Value v;
        v.name = std::string(name);
        if (!raw.empty() && raw.front() == '"') {
            const char* why = "";
            auto s = unquote(raw, &why);
            if (!s) {
                problem(lineNo, why);
                continue;
            }
            v.text = std::move(*s);
        } else if (auto i = parseDecimal(raw)) {
            v.isInt = true;
            v.intValue = *i;
        } else {
            // Also reached by an empty value such as "a =": an empty text has to be written as two
            // quotes.
            problem(lineNo, "value is neither a quoted text nor a 32-bit integer");
            continue;
        }
        if (!current) current = keyFor("");
        // For a name given twice under one key, the later line wins, spelling included.
        current->values[lower(name)] = std::move(v);
    }
    return tree;
}

std::string SettingsStore::serialize(const Tree& tree) {
    std::string out = "# Orvalis settings. Names are compared without regard to case.\n";
    // The nameless key has to come first: after a header its values would be read as part of that
    // key. Remarks in the file are not in the tree, so a rewrite drops them.
    if (auto top = tree.find(""); top != tree.end()) {
        for (const auto& [_, v] : top->second.values) appendValueLine(out, v);
    }
    for (const auto& [lowerName, key] : tree) {
        if (lowerName.empty()) continue;
        out += "\n[" + key.name + "]\n";
        for (const auto& [_, v] : key.values) appendValueLine(out, v);
    }
    return out;
}

SettingsStore::Stamp SettingsStore::stampOfFile() const {
    struct stat st {};
    Stamp s;
    // Any failure of stat, not only a missing file, gives a default stamp, which loadLocked treats
    // as no file and leaves the tree empty.
    if (::stat(file_.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

void SettingsStore::loadLocked() {
    tree_.clear();
    problems_.clear();
    damaged_ = false;
    // Taken before the file is read. If another program writes in between, the stamp is already
    // out of date and the next refresh reloads; taken afterwards, it would vouch for contents that
    // were not read.
    stamp_ = stampOfFile();
    loaded_ = true;
    if (!stamp_.exists) return;

    std::optional<std::string> text = readFile(file_, kMaxFileBytes);
    if (!text) {
        problems_.push_back(stamp_.size > kMaxFileBytes ? "file too large" : "file cannot be read");
    } else {
        tree_ = parse(*text, &problems_);
    }
    if (!problems_.empty()) {
        damaged_ = true;
        std::string msg = "Settings file " + file_.string() + " is damaged; defaults are used for what cannot be read (";
        for (size_t i = 0; i < problems_.size(); ++i) msg += (i ? "; " : "") + problems_[i];
        sysLog(msg + ")");
    }
}

void SettingsStore::refreshLocked() {
    if (!loaded_ || !(stampOfFile() == stamp_)) loadLocked();
}

// The pointer leads into tree_, which a reload or a write replaces, so callers must copy what they
// need before letting go of mutex_.
const SettingsStore::Value* SettingsStore::findLocked(std::string_view key, std::string_view name) {
    refreshLocked();
    auto k = tree_.find(lower(key));
    if (k == tree_.end()) return nullptr;
    auto v = k->second.values.find(lower(name));
    return v == k->second.values.end() ? nullptr : &v->second;
}

std::optional<std::int32_t> SettingsStore::readInt(std::string_view key, std::string_view name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = findLocked(key, name);
    if (!v) return std::nullopt;
    if (v->isInt) return v->intValue;
    // A number kept as text still counts, so "42" in quotes reads as 42; other text gives nothing,
    // and getInt falls back to its default.
    return parseDecimal(v->text);
}

std::optional<std::string> SettingsStore::readString(std::string_view key, std::string_view name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = findLocked(key, name);
    if (!v) return std::nullopt;
    return v->isInt ? std::to_string(v->intValue) : v->text;
}

std::int32_t SettingsStore::getInt(std::string_view key, std::string_view name, std::int32_t def) {
    return readInt(key, name).value_or(def);
}

std::string SettingsStore::getString(std::string_view key, std::string_view name, std::string_view def) {
    auto v = readString(key, name);
    return v ? *v : std::string(def);
}

// The change callback edits a copy and returns whether there is anything to write; on false the
// file stays untouched and modify returns false. It runs with mutex_ held, which is not recursive,
// so it must not call public methods of this store.
template <class Change>
bool SettingsStore::modify(const char* what, Change change) {
    std::lock_guard<std::mutex> lock(mutex_);
    ensurePrivateDirectory(file_.parent_path());
    FileLock fileLock(fs::path(file_.string() + ".lock"));
    refreshLocked();  // another program may have written since
    Tree next = tree_;
    if (!change(next)) return false;

    if (damaged_ && stamp_.exists) {
        // Keep what could not be read for the user before the file is rewritten.
        fs::path bad = file_.string() + ".bad";
        ::unlink(bad.c_str());
        // link fails on an existing name, hence the unlink before it. The second name keeps the
        // old contents only if the write below puts a new file in place instead of changing this
        // one. Where no hard link can be made, a copy is tried.
        if (::link(file_.c_str(), bad.c_str()) != 0) {
            std::error_code ec;
            fs::copy_file(file_, bad, fs::copy_options::overwrite_existing, ec);
        }
        sysLog("Damaged settings file kept as " + bad.string());
    }
    std::string error;
    if (!writeFileAtomic(file_, serialize(next), &error)) {
        sysLog(std::string("Setting not saved (") + what + ")");
        return false;
    }
    // Adopted only after the write succeeded, so a failed one leaves the tree in memory as it was.
    // The new stamp spares the next read a reload.
    tree_ = std::move(next);
    stamp_ = stampOfFile();
    problems_.clear();
    damaged_ = false;
    return true;
}

bool SettingsStore::setValue(std::string_view key, std::string_view name, const Value& value) {
    // Checked here because serialize writes names as they are; a line break in one would add lines
    // to the file.
    if (!validKeyName(key) || !validValueName(name)) {
        sysLog("Setting not saved: unusable key or value name");
        return false;
    }
    return modify("set", [&](Tree& t) {
        Key& k = t[lower(key)];
        if (k.name.empty()) k.name = std::string(key);
        Value& v = k.values[lower(name)];
        // A value keeps the spelling of its name as first written.
        if (v.name.empty()) v.name = std::string(name);
        v.isInt = value.isInt;
        v.intValue = value.intValue;
        v.text = value.text;
        return true;
    });
}

bool SettingsStore::setInt(std::string_view key, std::string_view name, std::int32_t value) {
    return setValue(key, name, Value{{}, true, value, {}});
}

bool SettingsStore::setString(std::string_view key, std::string_view name, std::string_view value) {
    return setValue(key, name, Value{{}, false, 0, std::string(value)});
}

bool SettingsStore::deleteValue(std::string_view key, std::string_view name) {
    return modify("delete", [&](Tree& t) {
        auto k = t.find(lower(key));
        // The key remains when its last value goes, so hasKey still finds it; deleteKey is what
        // removes it.
        return k != t.end() && k->second.values.erase(lower(name)) > 0;
    });
}

bool SettingsStore::deleteKey(std::string_view key) {
    return modify("delete", [&](Tree& t) { return t.erase(lower(key)) > 0; });
}

bool SettingsStore::hasKey(std::string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshLocked();
    return tree_.count(lower(key)) > 0;
}

std::vector<std::string> SettingsStore::keyNames() {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshLocked();
    std::vector<std::string> out;
    // Gives the spelling kept with the key, not the lower-case form used for lookup. An entry may
    // be empty: the key of values ahead of the first header.
    for (const auto& [_, k] : tree_) out.push_back(k.name);
    return out;
}

std::vector<std::string> SettingsStore::valueNames(std::string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshLocked();
    std::vector<std::string> out;
    if (auto k = tree_.find(lower(key)); k != tree_.end()) {
        for (const auto& [_, v] : k->second.values) out.push_back(v.name);
    }
    return out;
}

std::vector<std::string> SettingsStore::loadProblems() {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshLocked();
    return problems_;
}

SettingsStore& settings(Hive hive) {
    // One store per file; a test that points ORVALIS_HOME elsewhere gets a fresh one, and
    // references handed out earlier stay valid.
    static std::mutex m;
    static std::map<fs::path, std::unique_ptr<SettingsStore>> stores;
    fs::path file = configDir() / (hive == Hive::Machine ? "machine.settings" : "user.settings");
    // Guards the map only; the returned store has a mutex of its own.
    std::lock_guard<std::mutex> lock(m);
    auto& slot = stores[file];
    if (!slot) slot = std::make_unique<SettingsStore>(file);
    return *slot;
}

}  // namespace plat
