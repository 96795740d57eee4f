/*
 * Turns lobby text into cipher text and back by shifting characters within an 89-character
 * alphabet, and hides short values among random filler characters. Enciphering and deciphering run
 * the same walk over text and key with opposite signs, so both ends need the same key in the same
 * state of preparation. Two of the four built-in keys are moved once by the pixels of a picture;
 * until then their shipped values are used. Keys and the prepared mark live in one shared state,
 * so preparation belongs before the first use of those keys.
 */
#include "common/cipher.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "common/dib.h"
#include "platform/sys/paths.h"

namespace Cipher {
namespace {

constexpr std::string_view kAlphabet =
    " !\"'()*+,-./0123456789;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
static_assert(kAlphabet.size() == kAlphabetSize);

// Bytes outside the alphabet keep 0, which is also the index of the blank. Index 0 alone cannot
// tell the two apart, so InAlphabet tests for the blank separately.
constexpr std::array<int, 256> MakeIndexTable() {
    std::array<int, 256> table{};
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return table;
}
constexpr std::array<int, 256> kIndex = MakeIndexTable();

// The built-in keys as shipped; keys 1 and 3 are moved by the key picture at start-up.
const std::array<std::string, 4> kShippedKeys = {
    "o)K[n4Nr.jH`?F^\\|}`r!h!WI?\"ZC=/0Quegl)!euu4.!'*o"
    "*BlyqLbWyXDNk_Uj=YL_)7UvBitD}J)6(p`B X;C6AC6gfHI",
    "migv<Nlsl0>]AN}g>+yZ-\"\\1<n1~Ik-1!>Hdz}).X?i~/E8F"
    "E^hnrrmbkN}nM(*29[/MwD[;X1z`[EwWV\"Ca?kJT}0G*rn|L",
    "~pi2a\\Auroc/Vs20Dd7tjZM9jg.>Vc_'*6/tr_<+G] Ev T\""
    "pVCl]XEH(x`fH^FNDD]I0HyUu8CZ~7JFl-4/|a7RsIr>tGXK",
    "uYRnldX gEZ?[<~4124{~j'p)?}3cvC.<C)rW=OeM1<du.Bj"
    "[h>qs{O{^T.}!*/-uPi/\"l?>LF6R6-l/m>bKOI5*.?Ng+`BG",
};

struct KeyState {
    std::array<std::string, 4> keys = kShippedKeys;
    bool prepared = false;
};

KeyState& State() {
    static KeyState state;
    return state;
}

// Wraps past the end of the alphabet: "~" has index 88, so one place on gives 89 % 89 = 0, the
// blank. `places` must not be negative, or the remainder could be a negative index.
char Move(char c, int places) {
    return kAlphabet[static_cast<std::size_t>((IndexOf(static_cast<unsigned char>(c)) + places) % kAlphabetSize)];
}

}  // namespace

std::string_view Alphabet() { return kAlphabet; }
int IndexOf(unsigned char c) { return kIndex[c]; }
bool InAlphabet(unsigned char c) { return c == static_cast<unsigned char>(kAlphabet[0]) || kIndex[c] != 0; }

// A number outside 1 .. 4 throws std::out_of_range; ChooseKey tests the range before it calls.
const std::string& BuiltInKey(int number) { return State().keys.at(static_cast<std::size_t>(number - 1)); }

// Starts from the shipped keys, not the current ones, so equal pixels give equal keys however
// often it runs. With fewer than 96 pixels both keys come back unmoved.
std::array<std::string, 2> DerivePreparedKeys(std::span<const std::uint16_t> pixels) {
    std::array<std::string, 2> out = {kShippedKeys[0], kShippedKeys[2]};
    if (pixels.size() < static_cast<std::size_t>(kKeyLength)) return out;
    for (std::size_t p = 1; p < static_cast<std::size_t>(kKeyLength); ++p) {
        // One pixel moves both keys: v = 1000 moves key 1 by 1000 % 89 = 21 places and key 3 by
        // 1000 / 89 = 11.
        const int v = pixels[p] & 0x7FFF;
        out[0][p] = Move(out[0][p], v % kAlphabetSize);
        out[1][p] = Move(out[1][p], (v / kAlphabetSize) % kAlphabetSize);
    }
    return out;
}

bool PrepareKeys(const std::filesystem::path& picture, std::string& error) {
    KeyState& state = State();
    if (state.prepared) return true;
    std::ifstream in(picture, std::ios::binary);
    if (!in) {
        error = "cannot read the key picture " + picture.string();
        return false;
    }
    // The extra parentheses around the first argument make this a variable; without them the line
    // would declare a function.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CDIB dib;
    std::string why;
    if (!dib.LoadFromFile(bytes, &why)) {
        error = "key picture " + picture.string() + " refused: " + why;
        return false;
    }
    const plat::Surface surface = dib.ToSurface();
    if (surface.width() != kKeyPictureWidth || surface.height() != kKeyPictureHeight) {
        error = "key picture " + picture.string() + " has the wrong size";
        return false;
    }
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kKeyPictureWidth));
    for (int x = 0; x < kKeyPictureWidth; ++x) pixels[static_cast<std::size_t>(x)] = surface.at(x, 0);
    const auto prepared = DerivePreparedKeys(pixels);
    // The state is touched only here, after the failure returns, so a failed call leaves the keys
    // as they were and can be repeated.
    state.keys[0] = prepared[0];
    state.keys[2] = prepared[1];
    state.prepared = true;
    return true;
}

bool KeysPrepared() { return State().prepared; }

std::filesystem::path KeyPictureFile(const std::filesystem::path& dataRoot) {
    return plat::resolvePath(dataRoot, kKeyPicturePath);
}

void ResetKeysForTest() { State() = KeyState{}; }

}  // namespace Cipher

// 0x20 to 0x7E is 95 characters; less the six refused ones that leaves exactly the 89 of the
// alphabet. Text that passes therefore comes back unchanged when enciphered and deciphered with
// one key.
bool IsCipherSafe(std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F) return false;
        if (std::string_view("#$%&:@").find(ch) != std::string_view::npos) return false;
    }
    return true;
}

namespace {

// The random source as a 15-bit value, whatever it returns.
int Draw(const CipherRandom& random) { return random() & 0x7FFF; }

// A filler character: low half the digit (or random), high half random, redrawn until it
// is an alphabet character other than the first. A source that never gives one falls
// back to the first fitting high half, so the wrap always ends.
char Filler(int digit, const CipherRandom& random) {
    for (int attempt = 0; attempt < 256; ++attempt) {
        const int low = digit >= 0 ? digit : Draw(random) * 16 / 32768;
        // High halves 0 and 1 give control characters, whose index is 0, so they are redrawn just
        // as the blank is.
        const int high = Draw(random) * 8 / 32768;
        const int byte = high * 16 + low;
        if (byte <= 126 && Cipher::IndexOf(static_cast<unsigned char>(byte)) != 0) return static_cast<char>(byte);
    }
    const int low = digit >= 0 ? digit : 1;
    // Digit 0 meets 0x20, the blank, and goes on to 0x30, "0"; digit 3 passes over 0x23, "#", to
    // 0x33, "3". The low half still carries the digit.
    for (int high = 2; high < 8; ++high) {
        const int byte = high * 16 + low;
        if (byte <= 126 && Cipher::IndexOf(static_cast<unsigned char>(byte)) != 0) return static_cast<char>(byte);
    }
    return '0';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The character at key position j; positions past the key's end read as zero bytes.
int KeyIndex(std::string_view key, int j) {
    return j < static_cast<int>(key.size()) ? Cipher::IndexOf(static_cast<unsigned char>(key[static_cast<std::size_t>(j)])) : 0;
}

std::string_view ChooseKey(std::string_view callerKey, int keyNumber) {
    if (keyNumber >= 1 && keyNumber <= 4) return Cipher::BuiltInKey(keyNumber);
    return callerKey;
}

std::string& Walk(std::string_view callerKey, std::string& text, int keyNumber, int sign) {
    const std::string_view key = ChooseKey(callerKey, keyNumber);
    int j = 0;
    for (char& ch : text) {
        const int t = Cipher::IndexOf(static_cast<unsigned char>(ch));
        const int k = KeyIndex(key, j);
        // The added alphabet size keeps the remainder from being negative when deciphering. "z"
        // (84) under key character "0" (12) gives 96 % 89 = 7, "+"; back again, 7 - 12 = -5
        // becomes 84.
        const int r = ((t + sign * k) % Cipher::kAlphabetSize + Cipher::kAlphabetSize) % Cipher::kAlphabetSize;
        ch = Cipher::Alphabet()[static_cast<std::size_t>(r)];
        // Key position 0 serves the first character only: character 89, counted from 0, uses
        // position 89 and character 90 uses position 1.
        j = j == Cipher::kLastKeyPosition ? 1 : j + 1;
    }
    return text;
}

}  // namespace

std::string MakeRandomKey(int count, const CipherRandom& random) {
    std::string key;
    for (int i = 0; i < count; ++i) {
        char c = ' ';
        while (c == ' ') c = Cipher::Alphabet()[static_cast<std::size_t>(Draw(random) * Cipher::kAlphabetSize / 32768)];
        key.push_back(c);
    }
    return key;
}

std::string& EncipherText(std::string_view callerKey, std::string& text, int keyNumber) {
    return Walk(callerKey, text, keyNumber, 1);
}

std::string& DecipherText(std::string_view callerKey, std::string& text, int keyNumber) {
    return Walk(callerKey, text, keyNumber, -1);
}

std::string& ConfuseValue(std::string& text, bool pad, const CipherRandom& random) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string digits;
    // "Hi" becomes the digits 486920; the added blank, 20, is the end mark UnconfuseValue looks
    // for.
    for (const char ch : text + ' ') {
        const auto c = static_cast<unsigned char>(ch);
        digits.push_back(kDigits[c >> 4]);  // always two digits a byte
        digits.push_back(kDigits[c & 15]);
    }
    std::string out;
    if (pad)
        for (int i = 0; i < 9; ++i) out.push_back(Filler(-1, random));
    for (const char d : digits) out.push_back(Filler(HexValue(d), random));
    if (pad)
        for (std::size_t i = digits.size(); i < 31; ++i) out.push_back(Filler(-1, random));
    text = std::move(out);
    return text;
}

// Undoes a wrap made with `pad`, since the first 9 characters are dropped unread. A text of 9
// characters or fewer gives an empty result.
std::string& UnconfuseValue(std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string digits;
    for (std::size_t i = 9; i < text.size(); ++i) digits.push_back(kDigits[static_cast<unsigned char>(text[i]) & 15]);
    // The first blank ends the text, so a wrapped text must hold no blank of its own. In printable
    // text "20" cannot match across two bytes, as the second would have to be below 0x10.
    const std::size_t cut = digits.find("20");
    if (cut != std::string::npos) digits.resize(cut);
    std::string out;
    // A last digit without a partner is dropped.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<char>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
    text = std::move(out);
    return text;
}
