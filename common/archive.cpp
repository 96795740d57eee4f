/*
 * Turns integers and strings into bytes and back. Every write goes through WriteUnsigned and every
 * read through ReadUnsigned or Need, which checks the direction and the bytes left before m_pos
 * moves. Int32 and String choose the direction themselves, so one serialising routine can serve
 * both. The data carries no field tags, so fields must be loaded in the order they were stored.
 */
#include "common/archive.h"

#include <utility>

namespace orv {

Archive Archive::ForStoring() { return Archive(true); }

Archive Archive::ForLoading(std::string bytes) {
    Archive ar(false);
    ar.m_bytes = std::move(bytes);
    return ar;
}

void Archive::WriteUnsigned(std::uint32_t value, std::size_t n) {
    // Lowest byte first, whatever the machine's own order: 0x0102 in two bytes is stored as 02 01.
    for (std::size_t i = 0; i < n; ++i) m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void Archive::Need(std::size_t n, const char* what) const {
    if (m_storing) throw ArchiveError("archive is not open for loading");
    if (Remaining() < n) throw ArchiveError(std::string("unexpected end of data reading ") + what);
}

std::uint32_t Archive::ReadUnsigned(std::size_t n, const char* what) {
    Need(n, what);
    std::uint32_t v = 0;
    // The cast to unsigned char comes first because a signed char of 0x80 or more would spread its
    // sign over the higher bytes.
    for (std::size_t i = 0; i < n; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
    m_pos += n;
    return v;
}

void Archive::WriteInt32(std::int32_t value) { WriteUnsigned(static_cast<std::uint32_t>(value), 4); }

std::int32_t Archive::ReadInt32() { return static_cast<std::int32_t>(ReadUnsigned(4, "an integer")); }

void Archive::WriteString(std::string_view text) {
    const std::size_t n = text.size();
    // Length 254 is stored as FE, 255 as FF FF 00, and 65534 as FF FF FF FE FF 00 00. The two-byte
    // form stops before 0xFFFE because ReadString takes 0xFFFE and 0xFFFF there as marks, not
    // lengths.
    if (n < 0xFF) {
        WriteUnsigned(static_cast<std::uint32_t>(n), 1);
    } else if (n < 0xFFFE) {
        WriteUnsigned(0xFF, 1);
        WriteUnsigned(static_cast<std::uint32_t>(n), 2);
    } else {
        // 0xFFFFFFFF is refused as well, since ReadString takes it as the mark of a 64-bit length.
        if (n > 0xFFFFFFFEu) throw ArchiveError("string too long to store");
        WriteUnsigned(0xFF, 1);
        WriteUnsigned(0xFFFF, 2);
        WriteUnsigned(static_cast<std::uint32_t>(n), 4);
    }
    m_bytes.append(text);
}

std::string Archive::ReadString() {
    std::uint32_t n = ReadUnsigned(1, "a string length");
    if (n == 0xFF) {
        n = ReadUnsigned(2, "a string length");
        // 0xFFFE announces a wide-character string, which these files never hold.
        if (n == 0xFFFE) throw ArchiveError("wide-character string in archive");
        if (n == 0xFFFF) {
            n = ReadUnsigned(4, "a string length");
            if (n == 0xFFFFFFFFu) throw ArchiveError("64-bit string length in archive");
        }
    }
    // substr would quietly return a shorter string, so a length beyond the data has to be caught
    // here.
    Need(n, "string characters");
    std::string text = m_bytes.substr(m_pos, n);
    m_pos += n;
    return text;
}

void Archive::Int32(std::int32_t& value) {
    if (m_storing)
        WriteInt32(value);
    else
        value = ReadInt32();
}

void Archive::String(std::string& text) {
    if (m_storing)
        WriteString(text);
    else
        text = ReadString();
}

}  // namespace orv
