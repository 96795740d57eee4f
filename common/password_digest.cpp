/*
 * Folds a string into a remainder below 1000003, byte by byte: "A" and "a" both give 7 * 131 + 97
 * = 1014.
 */
#include "common/password_digest.h"

#include <cstdint>

namespace QM_Misc {

int HashPassword(std::string_view password) {
    std::int64_t h = kPasswordDigestStart;
    for (char ch : password) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        h = (h * kPasswordDigestFactor + c) % kPasswordDigestModulus;
    }
    return static_cast<int>(h);
}

}  // namespace QM_Misc
