#pragma once
// The password digest that collection and cost downloads carry as "pass=%d" and that the
// web server checks: a small non-negative number from the lower-cased password. Client and
// server must use the same start value and modulus (kept here, used by both).
//
// It is weak by design of the protocol (small, case-insensitive, sent in the query): treat
// it as a secret, never log a URL that carries it.
#include <string_view>

namespace QM_Misc {

constexpr int kPasswordDigestStart = 7;
constexpr int kPasswordDigestFactor = 131;
constexpr int kPasswordDigestModulus = 1000003;

// h = start; for each byte c of the ASCII-lower-cased password: h = (h * factor + c) mod modulus.
int HashPassword(std::string_view password);

}  // namespace QM_Misc
