#pragma once
// The text cipher of the lobby protocol, shared by the game program and the reference
// server: a position-dependent substitution over 89 printable characters, random keys,
// and the wrap that hides a short text in a fixed-length string of filler characters.
//
// The alphabet is blank to "~" without "#$%&:@", blank first, then ascending. A byte
// outside it counts as the alphabet's first character (and is lost when enciphered).
//
// This cipher protects nothing against anyone who has the program: the built-in keys
// and the key picture ship with it. The server listens on loopback by default.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// A random source of values 0 .. 32767 (the client's own 15-bit generator, or the
// server's system random numbers).
using CipherRandom = std::function<int()>;

namespace Cipher {

inline constexpr int kAlphabetSize = 89;
inline constexpr int kKeyLength = 96;
// Key positions 0 .. 89 take part; after 89 the walk goes on at 1.
inline constexpr int kLastKeyPosition = 89;
// The length limits of the wrap and the unwrap.
inline constexpr std::size_t kMaxWrapText = 26;
inline constexpr std::size_t kMaxUnwrapText = 72;
// What the key preparation reads: a 16-bit picture of this size.
inline constexpr int kKeyPictureWidth = 96;
inline constexpr int kKeyPictureHeight = 1;
// The key picture below the installation's data root.
inline constexpr const char* kKeyPicturePath = "bin\\bitmaps\\intrface\\intro\\Sigil.bmp";

std::string_view Alphabet();
// The position of a byte in the alphabet; 0 for bytes outside it.
int IndexOf(unsigned char c);
bool InAlphabet(unsigned char c);

// Built-in key 1 .. 4 as it stands now (keys 1 and 3 after preparation once prepared).
const std::string& BuiltInKey(int number);

// Keys 1 and 3 moved by the key picture's pixels: for p = 1 .. 95, v = pixel p & 0x7FFF;
// key 1 moves forward v mod 89 places, key 3 (v / 89) mod 89. Position 0 stays. `pixels`
// must hold kKeyPictureWidth values. Pure: the built-in keys do not change.
std::array<std::string, 2> DerivePreparedKeys(std::span<const std::uint16_t> pixels);

// Prepares keys 1 and 3 from the key picture file, once per run: a second call changes
// nothing and returns true. False, with the reason in `error`, when the picture cannot be
// read or has the wrong size; the keys then stay unprepared.
bool PrepareKeys(const std::filesystem::path& picture, std::string& error);
bool KeysPrepared();
// The key picture of the installation below `dataRoot`.
std::filesystem::path KeyPictureFile(const std::filesystem::path& dataRoot);

// Test seam: puts the built-in keys back to their unprepared values.
void ResetKeysForTest();

}  // namespace Cipher

// True when the text holds no control character, no byte of 128 or more, and none of
// "#", "$", "%", "&", ":" and "@".
bool IsCipherSafe(std::string_view text);

// `count` random alphabet characters, never the blank.
std::string MakeRandomKey(int count, const CipherRandom& random);

// Enciphers or deciphers the text in place and returns it. Key numbers 1 .. 4 select a
// built-in key; any other number selects the caller's key, whose positions past its end
// read as zero bytes (index 0).
std::string& EncipherText(std::string_view callerKey, std::string& text, int keyNumber);
std::string& DecipherText(std::string_view callerKey, std::string& text, int keyNumber);

// The wrap: text plus one blank, each byte as two hex digits, each digit hidden in the
// low half of a random filler character; with `pad`, 9 filler characters before and
// enough after to make 40 characters in all for a text of up to 14 characters.
std::string& ConfuseValue(std::string& text, bool pad, const CipherRandom& random);
// The unwrap: skip 9 characters, read the low halves as hex digits, cut at the first
// "20", read pairs as bytes.
std::string& UnconfuseValue(std::string& text);
