/*
 * Maps settings onto two hives: the profile functions use the user hive below a path set by
 * SetRegistryKey, and CRegistryKey reads strings from the machine hive. The profile path is one
 * process-wide string, and each profile call fetches it afresh through SectionKey, so a new path
 * applies to the calls that follow. The mutex guards that path alone, not the access to the
 * settings.
 */
#include "common/registry.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/sys/settings.h"

namespace QM_Misc {
namespace {

struct ProfileState {
    std::mutex mutex;
    std::string key;
};

ProfileState& Profile() {
    static ProfileState* state = new ProfileState;  // used by exit-time code as well
    return *state;
}

std::string SectionKey(std::string_view section) {
    std::string key = GetProfileKeyPath();
    // The backslash is added only between two non-empty parts, so a key never starts or ends with
    // a stray one because a part is missing.
    if (section.empty()) return key;
    if (key.empty()) return std::string(section);
    return key + "\\" + std::string(section);
}

}  // namespace

std::string GetMachineKeyPath(std::string_view product) {
    return "SOFTWARE\\Quillmark\\" + std::string(product) + "\\1.00.000";
}

void SetRegistryKey(std::string_view company, std::string_view application) {
    ProfileState& p = Profile();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.key = "Software\\" + std::string(company) + "\\" + std::string(application);
}

std::string GetProfileKeyPath() {
    ProfileState& p = Profile();
    std::lock_guard<std::mutex> lock(p.mutex);
    // The copy is made before the lock is released, so the caller's string cannot change under it.
    return p.key;
}

int GetProfileInt(std::string_view section, std::string_view entry, int def) {
    return plat::settings(plat::Hive::User).getInt(SectionKey(section), entry, def);
}

std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view def) {
    return plat::settings(plat::Hive::User).getString(SectionKey(section), entry, def);
}

bool WriteProfileInt(std::string_view section, std::string_view entry, int value) {
    return plat::settings(plat::Hive::User).setInt(SectionKey(section), entry, value);
}

bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) {
    return plat::settings(plat::Hive::User).setString(SectionKey(section), entry, value);
}

bool IsDebugSwitch(std::string_view) { return false; }

}  // namespace QM_Misc

// m_path is declared before m_valid and so is set first; the test must use m_path, since keyPath
// has been moved from.
CRegistryKey::CRegistryKey(std::string keyPath) : m_path(std::move(keyPath)), m_valid(!m_path.empty()) {}

void CRegistryKey::ReadString(std::string_view name, char (&buffer)[kBufferSize], std::string_view def) const {
    const std::string value = ReadString(name, def);
    const std::size_t n = std::min<std::size_t>(value.size(), kBufferSize - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
}

std::string CRegistryKey::ReadString(std::string_view name, std::string_view def) const {
    std::string result(def.substr(0, kBufferSize - 1));
    if (!m_valid) return result;
    // A value that exists but is empty replaces the default; only a failed read keeps it.
    if (auto value = plat::settings(plat::Hive::Machine).readString(m_path, name)) {
        // The value is read as the registry hands it out: up to its first NUL, at most
        // 255 characters.
        std::string v = std::move(*value);
        // Without a NUL, find gives npos, the largest size, and min then picks 255.
        v = v.substr(0, std::min(v.find('\0'), static_cast<std::size_t>(kBufferSize - 1)));
        result = std::move(v);
    }
    return result;
}
