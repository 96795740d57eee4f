#pragma once
// The registry of both programs, kept in the layer's settings store: the machine hive
// holds the installation's values ("Home", "FontName") under the product's key, the user
// hive holds each program's profile. Value names are compared without regard to case.
#include <cstdint>
#include <string>
#include <string_view>

// Reads string values of one key of the machine hive.
class CRegistryKey {
public:
    static constexpr int kBufferSize = 256;

    CRegistryKey() = default;
    // An empty path gives a reader that reads nothing.
    explicit CRegistryKey(std::string keyPath);

    bool IsValid() const { return m_valid; }
    const std::string& GetPath() const { return m_path; }

    // Copies def into buffer, then the value when it can be read; at most 255 characters
    // of either are taken and the buffer always ends in a NUL.
    void ReadString(std::string_view name, char (&buffer)[kBufferSize], std::string_view def) const;
    std::string ReadString(std::string_view name, std::string_view def) const;

private:
    std::string m_path;
    bool m_valid = false;
};

namespace QM_Misc {

// The installation's key in the machine hive: "SOFTWARE\Quillmark\<product>\1.00.000".
std::string GetMachineKeyPath(std::string_view product);

// Binds the profile to the user hive's key "Software\<company>\<application>". Until this
// runs the profile is the hive's key with the empty name.
void SetRegistryKey(std::string_view company, std::string_view application);
std::string GetProfileKeyPath();

// Profile values. Section "" names the profile key itself, any other section a key below
// it ("UserInput" -> "Software\Quillmark\Velmora\UserInput").
int GetProfileInt(std::string_view section, std::string_view entry, int def);
std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view def);
bool WriteProfileInt(std::string_view section, std::string_view entry, int value);
bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);

// Debug switches asked for by name; a release build has none, so always false.
bool IsDebugSwitch(std::string_view name);

}  // namespace QM_Misc
