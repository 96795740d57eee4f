/*
 * Pins the archive's byte format by comparing stored bytes with fixed hex text, then loads them
 * again and checks that nothing is left over. Broken input is fed to the loader separately and has
 * to end in an ArchiveError.
 */
#include "common/archive.h"

#include <gtest/gtest.h>

namespace {

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Unsigned, because a negative char would give a negative index into the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(Archive, IntegersAreLittleEndian32Bit) {
    auto ar = orv::Archive::ForStoring();
    ar.WriteInt32(10);
    ar.WriteInt32(-1);
    ar.WriteInt32(0x12345678);
    EXPECT_EQ(Hex(ar.Bytes()), "0a000000ffffffff78563412");
    auto in = orv::Archive::ForLoading(ar.Bytes());
    EXPECT_EQ(in.ReadInt32(), 10);
    EXPECT_EQ(in.ReadInt32(), -1);
    EXPECT_EQ(in.ReadInt32(), 0x12345678);
    EXPECT_EQ(in.Remaining(), 0u);
}

// The length prefix changes form at 255 and at 65534 characters.
TEST(Archive, StringLengthPrefixAtEveryBoundary) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // 254 fits one byte; 255 needs ff and a 16-bit length, ff00. 65534 would then read ff feff,
    // the wide-character marker tested below, so it already takes the 32-bit form: ff, ffff,
    // feff0000.
    const Case cases[] = {
        {0, "00"},           {254, "fe"},           {255, "ffff00"},
        {65533, "fffdff"},   {65534, "fffffffeff0000"}, {70000, "ffffff70110100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        auto ar = orv::Archive::ForStoring();
        ar.WriteString(text);
        // Stops the test on a wrong size before the prefix is cut out.
        ASSERT_EQ(ar.Bytes().size(), c.prefix.size() / 2 + c.length);
        EXPECT_EQ(Hex(ar.Bytes().substr(0, c.prefix.size() / 2)), c.prefix);
        auto in = orv::Archive::ForLoading(ar.Bytes());
        EXPECT_EQ(in.ReadString(), text);
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(Archive, ShortOrForeignDataThrowsInsteadOfReadingPastTheEnd) {
    struct Case {
        std::string bytes;
        bool integer;
    };
    // Lengths are given because some data holds zero bytes. "\x05" stands apart from "abc", whose
    // letters would otherwise be read as hex digits.
    const Case cases[] = {
        {std::string("\x01\x02\x03", 3), true},                      // integer cut short
        {std::string("\x05" "abc", 4), false},                         // string shorter than its length
        {std::string("\xff\x10", 2), false},                          // 16-bit length cut short
        {std::string("\xff\xff\xff\x00\x00\x00\x10", 7), false},  // 32-bit length far beyond the data
        {std::string("\xff\xfe\xff", 3), false},                     // wide-character marker
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        auto in = orv::Archive::ForLoading(c.bytes);
        if (c.integer)
            EXPECT_THROW(in.ReadInt32(), orv::ArchiveError);
        else
            EXPECT_THROW(in.ReadString(), orv::ArchiveError);
    }
}

}  // namespace
