#pragma once
// Known answers of the lobby cipher, checked by the client's and the server's tests alike,
// so neither side can drift from the bytes the other expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/cipher.h"

namespace cipher_vectors {

// A fixed random sequence of 15-bit values.
class ScriptedRandom {
public:
    explicit ScriptedRandom(std::uint32_t seed) : m_state(seed) {}
    int operator()() {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    std::uint32_t m_state;
};

// n alphabet characters in a fixed pattern.
inline std::string PlainText(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(Cipher::Alphabet()[(i * 7 + 3) % Cipher::kAlphabetSize]);
    return s;
}

// A 40-character session key as a wrap makes one.
inline const std::string kSessionKey = "Y8kW/2vR9sE?m4Q7tL.x1Zc6b3N+o5Jq0Hd8Ug!P";

struct CipherCase {
    int keyNumber;       // 0: the session key above
    std::size_t length;  // of PlainText
    std::string enciphered;
};

// Keys 2 and 4 are never prepared, so their answers hold before and after preparation;
// keys 1 and 3 are checked after preparation from the installation's key picture.
inline const std::vector<CipherCase> kCipherCases = {
    {0, 0, ""},
    {0, 1, 
     "\\"},
    {0, 89, 
     "\\D|oPZJ+v\\35k9]L3mXNi=N([3U9)SmBc!J!Ib'Y4<DKRY`gnu|(/6>FMT[bipw~*18AHOV]dkry!,3;CJQX_fmt{"},
    {0, 90, 
     "\\D|oPZJ+v\\35k9]L3mXNi=N([3U9)SmBc!J!Ib'Y4<DKRY`gnu|(/6>FMT[bipw~*18AHOV]dkry!,3;CJQX_fmt{'"},
    {0, 91, 
     "\\D|oPZJ+v\\35k9]L3mXNi=N([3U9)SmBc!J!Ib'Y4<DKRY`gnu|(/6>FMT[bipw~*18AHOV]dkry!,3;CJQX_fmt{'D"},
    {0, 200, 
     "\\D|oPZJ+v\\35k9]L3mXNi=N([3U9)SmBc!J!Ib'Y4<DKRY`gnu|(/6>FMT[bipw~*18AHOV]dkry!,3;CJQX_fmt{'D|oPZJ+v\\35k9]L3mXNi=N([3U9)SmBc!J!Ib'Y4<DKRY`gnu|(/6>FMT[bipw~*18AHOV]dkry!,3;CJQX_fmt{'D|oPZJ+v\\35k9]L3mXNi="},
    {2, 91, 
     "psx3\\t?NNt-T>S.zYNH.eeG~4n81^,R]Xw,Qnx+7hW,J]xt,2Ter})+'7|YQ5t}1AhEh?m0s<xmZ\\M+msLn8yR6Iy3s"},
    {4, 200, 
     "xcc+0/*ZI,J5YB/IMU^Q[Nmb}?)Cx7fZn{j_K7Qn]J[.Hc|RJ^;u~2hB*'e`jv',{]}LJ;pv/0)L75{G/c2}-.~z*Ccc+0/*ZI,J5YB/IMU^Q[Nmb}?)Cx7fZn{j_K7Qn]J[.Hc|RJ^;u~2hB*'e`jv',{]}LJ;pv/0)L75{G/c2}-.~z*Ccc+0/*ZI,J5YB/IMU^Q[N"},
};
inline const std::vector<CipherCase> kPreparedCases = {
    {1, 91, 
     "r1=c'm(No8va?Fz;]_H!SH)08WrI.CH!4YkdxT[?bMzrXV+N{f*KZA5/,61a0pPV|tUQWdU=a?rnNRzYx5F0Wo>+I-1"},
    {3, 91, 
     "\"(+C)*OjHA.GhzRQU\"gBeN'b.7[O=Sv8zv^MOL!qA?5VgZ)d((Mv\"[A\\l+117l9+pO1c_g 2]X|?^\\]y8wwh.HQV|e("},
};

struct WrapCase {
    std::string text;
    bool pad;
    std::uint32_t seed;  // of ScriptedRandom
    std::string wrapped;
};

inline const std::vector<WrapCase> kWrapCases = {
    {"", true, 1, "D1O\\l*u8ir`]Lc6s;leCpw)7=5X1Z}<j\"b\"Ys4l~"},
    {"k7Qz?1x-Ab!", true, 2, "P4lny|68xVKC75awZc/C!'Hr=dQfr2arpas-7it'"},
    {"hunter2", true, 3, "2kHGsGjh\\fhwUf>wdVuWrSBBp^x-HuH~`C84\"v*D"},
    {"abcdefghijklmnopqrstuvwxyz", true, 4, "P]I`JfW;CV!v\"VCvTVEf6vwfxfi6zF+FlF-FNVo'0WAW2W3GTwU7677WhG9wj2P"},
    {"Hi", false, 5, "D(v)bP"},
};

// Checks every answer above; keys 1 and 3 must have been prepared from the installation's
// key picture.
inline void ExpectKnownAnswers() {
    for (const auto* cases : {&kCipherCases, &kPreparedCases}) {
        for (const CipherCase& c : *cases) {
            SCOPED_TRACE("key " + std::to_string(c.keyNumber) + " length " + std::to_string(c.length));
            std::string text = PlainText(c.length);
            EncipherText(kSessionKey, text, c.keyNumber);
            EXPECT_EQ(text, c.enciphered);
            EXPECT_EQ(DecipherText(kSessionKey, text, c.keyNumber), PlainText(c.length));
        }
    }
    for (const WrapCase& c : kWrapCases) {
        SCOPED_TRACE("wrap of " + c.text);
        std::string text = c.text;
        ScriptedRandom random(c.seed);
        ConfuseValue(text, c.pad, std::ref(random));
        EXPECT_EQ(text, c.wrapped);
        const std::size_t digits = 2 * (c.text.size() + 1);
        EXPECT_EQ(text.size(), c.pad ? 9 + std::max<std::size_t>(digits, 31) : digits);
        for (char ch : text) {
            EXPECT_NE(ch, ' ');
            EXPECT_TRUE(Cipher::InAlphabet(static_cast<unsigned char>(ch)));
        }
        if (c.pad) {
            EXPECT_EQ(UnconfuseValue(text), c.text);
        }
    }
}

}  // namespace cipher_vectors
