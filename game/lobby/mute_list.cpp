/*
 * Turns a player's mute list into file bytes and back, and answers whether a nick is on it. Load
 * hands the file's bytes to Parse, and Save writes what Serialize builds, so those two must agree
 * on the layout. Add and Remove change only the names in memory; nothing reaches the disk until
 * Save is called. Add, Remove and IsMuted all match names without regard to ASCII case.
 */
#include "game/lobby/mute_list.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "common/deck.h"
#include "common/log.h"
#include "game/lobby/realm.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace {

// Either bit in the record's w[10] makes Add refuse the user: 9 contains 8 and is refused, while 4
// contains neither and passes.
constexpr int kProtectedFlags = 2 | 8;
// Far above what 10000 names of any nick length need; a larger file is not read.
constexpr std::uint64_t kMaxFileBytes = 4u << 20;

void Glitch(const std::string& what) { QM_Misc::Log("****GLITCH: mute list: " + what, 2); }

}  // namespace

std::optional<std::filesystem::path> CMuteList::FileFor(std::string_view player) {
    const std::optional<std::filesystem::path> folder = PlayerDeckFolder(player);
    if (!folder) return std::nullopt;
    return *folder / kFileName;
}

CMuteList CMuteList::Parse(std::string_view bytes) {
    CMuteList list;
    if (bytes.empty()) return list;
    if (bytes.size() < 4) {
        Glitch("file shorter than its count");
        return list;
    }
    // Each byte goes through unsigned char first; where char is signed, 0xFF would otherwise widen
    // to 0xFFFFFFFF and swamp the other bytes. The bytes 02 01 00 00 give 258.
    const std::uint32_t raw = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
    const auto count = static_cast<std::int32_t>(raw);
    if (count < 0) {
        Glitch("negative count " + std::to_string(count));
        return list;
    }
    std::string_view rest = bytes.substr(4);
    std::int64_t slots = 0;
    // Slots are counted, not names, so an empty slot uses up one of the count: count 3 with "Ann",
    // "" and "Bob" ends at slot 3 with two names kept.
    while (slots < count && !rest.empty()) {
        const std::size_t end = rest.find('\0');
        // A last name without its NUL ends at the end of the file.
        const std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ++slots;
        if (name.empty()) continue;  // a removed entry
        if (list.m_names.size() == kMaxNames) {
            Glitch("more than " + std::to_string(kMaxNames) + " names; the rest is ignored");
            return list;
        }
        list.m_names.emplace_back(name);
    }
    // Reached with too few slots only when the bytes ran out first; bytes left over after the last
    // counted slot are ignored without a log line.
    if (slots < count) Glitch("count " + std::to_string(count) + " but " + std::to_string(slots) + " names");
    return list;
}

std::string CMuteList::Serialize() const {
    const auto count = static_cast<std::uint32_t>(m_names.size());
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((count >> shift) & 0xFF);
    for (const std::string& name : m_names) {
        out += name;
        out += '\0';
    }
    return out;
}

CMuteList CMuteList::Load(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    const std::optional<std::string> bytes = plat::readFile(file, kMaxFileBytes);
    if (!bytes) {
        Glitch("cannot read " + file.string());
        return {};
    }
    return Parse(*bytes);
}

bool CMuteList::Save(const std::filesystem::path& file) const {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // create_directories also returns false for a folder that already exists, so failure is read
    // from ec instead.
    if (ec) {
        QM_Misc::Log("Cannot make the folder of " + file.string() + ": " + ec.message(), 1);
        return false;
    }
    return plat::writeFileAtomic(file, Serialize());
}

bool CMuteList::Add(const CRealmUser* user) {
    if (!user) {
        QM_Misc::Log("Cannot mute: no such user", 3);
        return false;
    }
    const std::string& nick = user->name;
    if (nick.empty() || nick.find('\0') != std::string::npos) return false;
    if ((user->record.w[10] & kProtectedFlags) != 0) return false;
    // Asked before the room check, so muting a listed name again still succeeds when the list is
    // full.
    if (IsMuted(nick)) return true;
    if (m_names.size() >= kMaxNames) {
        QM_Misc::Log("Cannot mute " + nick + ": the mute list is full", 2);
        return false;
    }
    m_names.push_back(nick);
    return true;
}

bool CMuteList::Remove(std::string_view nick) {
    const auto it = std::find_if(m_names.begin(), m_names.end(),
                                 [&](const std::string& n) { return plat::equalsNoCase(n, nick); });
    if (it == m_names.end()) return false;
    m_names.erase(it);
    return true;
}

bool CMuteList::IsMuted(std::string_view nick) const {
    return std::any_of(m_names.begin(), m_names.end(),
                       [&](const std::string& n) { return plat::equalsNoCase(n, nick); });
}
