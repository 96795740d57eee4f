#pragma once
// The binary stream that decks and cost records serialise themselves into: 32-bit
// little-endian integers and length-prefixed byte strings, the layout the deck files use.
//
// A string is its length followed by its bytes (no terminator, no conversion): one byte
// when the length is below 255; otherwise 0xFF and a 16-bit length when below 0xFFFE;
// otherwise 0xFF, 0xFFFF and a 32-bit length.
//
// Loading never reads past the data: a short read throws ArchiveError.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orv {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Archive {
public:
    // An empty archive that collects what is written.
    static Archive ForStoring();
    // An archive that reads `bytes` from the start.
    static Archive ForLoading(std::string bytes);

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }

    void WriteInt32(std::int32_t value);
    void WriteString(std::string_view text);
    std::int32_t ReadInt32();
    std::string ReadString();

    // Store or load one field, by the archive's direction.
    void Int32(std::int32_t& value);
    void String(std::string& text);

    // What was written, or the data being read.
    const std::string& Bytes() const { return m_bytes; }
    // Bytes not yet read.
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }

private:
    explicit Archive(bool storing) : m_storing(storing) {}
    void Need(std::size_t n, const char* what) const;
    std::uint32_t ReadUnsigned(std::size_t n, const char* what);
    void WriteUnsigned(std::uint32_t value, std::size_t n);

    bool m_storing;
    std::string m_bytes;
    std::size_t m_pos = 0;
};

}  // namespace orv
