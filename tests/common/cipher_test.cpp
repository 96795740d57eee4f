// The lobby cipher: known answers shared with the server's tests, the wrap, random keys
// and the key preparation from the key picture.
#include "common/cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "picture_files.h"
#include "platform/sys/dirs.h"
#include "tests/support/cipher_vectors.h"
#include "tests/support/test_util.h"

namespace {

using namespace cipher_vectors;

std::string Enciphered(int keyNumber, std::size_t length) {
    std::string text = PlainText(length);
    return EncipherText(kSessionKey, text, keyNumber);
}

// Prepares the keys from the installation's key picture (once per run; the tests that
// use other pictures put the keys back first).
void PrepareInstallationKeys() {
    Cipher::ResetKeysForTest();
    std::string error;
    ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
}

TEST(LobbyLoginCipher, KnownAnswersAndRoundTrips) {
    // Keys 2 and 4 are the same before preparation as after.
    Cipher::ResetKeysForTest();
    for (const CipherCase& c : kCipherCases) {
        if (c.keyNumber == 2 || c.keyNumber == 4) {
            EXPECT_EQ(Enciphered(c.keyNumber, c.length), c.enciphered) << "key " << c.keyNumber;
        }
    }
    PrepareInstallationKeys();
    ExpectKnownAnswers();
}

TEST(LobbyLoginCipher, KeyWalkWrapsToPositionOneAndReadsZerosPastAShortKey) {
    // With a key of one character, position 0 moves by that character and 1..89 by 0;
    // the 91st character uses position 1 again, not 0.
    const std::string key = "!";  // index 1
    std::string text(91, 'A');
    EncipherText(key, text, 0);
    EXPECT_EQ(text[0], 'B');
    EXPECT_EQ(text.substr(1), std::string(90, 'A'));
    // A character outside the alphabet counts as the first one (the blank) and is lost.
    std::string bad = "#";
    EXPECT_EQ(EncipherText(key, bad, 0), "!");
}

TEST(LobbyLoginCipher, WrapLengthsAndUnwrap) {
    ScriptedRandom random(9);
    std::string empty, fourteen(14, 'x'), fifteen(15, 'x');
    EXPECT_EQ(ConfuseValue(empty, true, std::ref(random)).size(), 40u);
    EXPECT_EQ(ConfuseValue(fourteen, true, std::ref(random)).size(), 40u);
    EXPECT_EQ(ConfuseValue(fifteen, true, std::ref(random)).size(), 41u);
    // A text with a blank unwraps only up to it.
    std::string blank = "ab cd";
    ConfuseValue(blank, true, std::ref(random));
    EXPECT_EQ(UnconfuseValue(blank), "ab");
    // Bytes below 0x10 keep two digits, so the pairs stay in step.
    std::string low = std::string("\x05", 1) + "Z";
    ConfuseValue(low, true, std::ref(random));
    EXPECT_EQ(UnconfuseValue(low), std::string("\x05", 1) + "Z");
    // Digits without "20" unwrap to all their pairs: 9 skipped, then "6", "1", "6", "2".
    std::string noBlank = "123456789" "6162";
    EXPECT_EQ(UnconfuseValue(noBlank), "ab");
}

TEST(LobbyLoginCipher, RandomDrawsStayInRangeWhateverTheSource) {
    // A source that gives the blank's draw and huge values: keys never hold a blank and
    // the wrap still ends with alphabet characters.
    int calls = 0;
    CipherRandom odd = [&calls] { return (++calls % 3 == 0) ? 0x7FFFFFFF : 0; };
    const std::string key = MakeRandomKey(11, odd);
    ASSERT_EQ(key.size(), 11u);
    EXPECT_EQ(key.find(' '), std::string::npos);
    CipherRandom zero = [] { return 0; };
    std::string text = "abc";
    ConfuseValue(text, true, zero);
    EXPECT_EQ(text.size(), 40u);
    EXPECT_EQ(UnconfuseValue(text), "abc");
}

TEST(LobbyLoginCipher, CipherSafeText) {
    struct Case {
        std::string text;
        bool safe;
    } cases[] = {{"", true},        {"Hello, world!", true}, {"a#b", false}, {"50%", false}, {"x:y", false},
                 {"me@host", false}, {"tab\t", false},       {"\x7f", false}, {"\xc3\xa9", false}, {"~_/", true}};
    for (const Case& c : cases) EXPECT_EQ(IsCipherSafe(c.text), c.safe) << c.text;
}

TEST(LobbyLoginCipher, KeyPreparationFromASmallPicture) {
    orv::test::TempDir dir("cipher_keys");
    pictest::Rows row(1);
    for (int p = 0; p < Cipher::kKeyPictureWidth; ++p)
        row[0].push_back({static_cast<std::uint8_t>(p * 8), static_cast<std::uint8_t>(255 - p), static_cast<std::uint8_t>(p * 3)});
    const auto write = [&](const std::string& name, const pictest::Bytes& bytes) {
        std::ofstream(dir.path() / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
        return dir.path() / name;
    };
    const auto good = write("keys.bmp", pictest::RgbBitmap(16, row));
    pictest::Rows wide = row;
    wide[0].push_back({});
    const auto wrongSize = write("wide.bmp", pictest::RgbBitmap(16, wide));

    Cipher::ResetKeysForTest();
    const std::string key1 = Cipher::BuiltInKey(1), key3 = Cipher::BuiltInKey(3), key2 = Cipher::BuiltInKey(2);
    std::string error;
    EXPECT_FALSE(Cipher::PrepareKeys(dir.path() / "missing.bmp", error));
    EXPECT_FALSE(Cipher::PrepareKeys(wrongSize, error));
    EXPECT_FALSE(Cipher::KeysPrepared());
    ASSERT_TRUE(Cipher::PrepareKeys(good, error)) << error;
    EXPECT_TRUE(Cipher::KeysPrepared());
    const auto alphabet = Cipher::Alphabet();
    EXPECT_EQ(Cipher::BuiltInKey(1)[0], key1[0]);
    EXPECT_EQ(Cipher::BuiltInKey(3)[0], key3[0]);
    for (int p = 1; p < Cipher::kKeyLength; ++p) {
        const auto& c = row[0][static_cast<std::size_t>(p)];
        const int v = plat::toPixel555(c.r, c.g, c.b) & 0x7FFF;
        const auto at = [&](const std::string& key, int move) {
            return alphabet[static_cast<std::size_t>((Cipher::IndexOf(static_cast<unsigned char>(key[static_cast<std::size_t>(p)])) + move) % 89)];
        };
        EXPECT_EQ(Cipher::BuiltInKey(1)[static_cast<std::size_t>(p)], at(key1, v % 89)) << p;
        EXPECT_EQ(Cipher::BuiltInKey(3)[static_cast<std::size_t>(p)], at(key3, (v / 89) % 89)) << p;
    }
    EXPECT_EQ(Cipher::BuiltInKey(2), key2);
    // Once per run: a second preparation changes nothing.
    const std::string prepared1 = Cipher::BuiltInKey(1);
    EXPECT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error));
    EXPECT_EQ(Cipher::BuiltInKey(1), prepared1);
    Cipher::ResetKeysForTest();
}

TEST(LobbyLoginCipher, GeneratedKeyPictureIsTheSameEveryBuild) {
    std::ifstream in(Cipher::KeyPictureFile(plat::dataRoot()), std::ios::binary);
    ASSERT_TRUE(in);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    EXPECT_EQ(bytes.size(), 246u);
    EXPECT_EQ(hash, 17031099144574905763ull);
}

}  // namespace
