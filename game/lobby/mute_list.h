#pragma once
// The player's mute list: the names of players whose chat and challenges are not wanted,
// kept per player in "muted.mute" in the player's deck folder. The file is a 32-bit
// little-endian count followed by that many names, each ending in a NUL byte. Names are
// compared without regard to ASCII case.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRealmUser;

class CMuteList {
public:
    static constexpr std::size_t kMaxNames = 10000;
    static constexpr const char* kFileName = "muted.mute";

    // The file of this player's list; nothing when the name cannot name a folder.
    static std::optional<std::filesystem::path> FileFor(std::string_view player);

    // The list a file's bytes hold. The count is trusted only as far as the names present
    // and the list's room go; what is cut is logged.
    static CMuteList Parse(std::string_view bytes);
    std::string Serialize() const;

    // A missing file is an empty list; an unreadable or damaged one is logged.
    static CMuteList Load(const std::filesystem::path& file);
    // Makes the folder when needed and replaces the file whole; false (logged) on failure.
    bool Save(const std::filesystem::path& file) const;

    // Mutes the user of that name. Refused without the user (not in the realm), for a user
    // whose record protects it (flags 2 or 8), for an empty name and when the list is full.
    // Muting a name already muted changes nothing and succeeds.
    bool Add(const CRealmUser* user);
    // False when the name was not muted.
    bool Remove(std::string_view nick);
    bool IsMuted(std::string_view nick) const;

    const std::vector<std::string>& Names() const { return m_names; }

private:
    std::vector<std::string> m_names;
};
