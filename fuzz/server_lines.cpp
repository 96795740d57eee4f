// Lines from the lobby and game servers, and the cipher texts inside them: any bytes must
// parse without a crash, deciphering keeps the length, and the unwrap never grows a text
// beyond half of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/cipher.h"
#include "common/server_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const std::string key = "Y8kW/2vR9sE?m4Q7tL.x1Zc6b3N+o5Jq0Hd8Ug!P";

    const CServerLine line(text);
    (void)line.GetParams().GetTokens(1, -1);
    const CGameLine game(text, &key);
    const CGameLine plain(text, nullptr);
    (void)game.GetBody().GetTokens(0, -1);
    const CNoticeLine notice(text);
    (void)notice.GetText();

    std::string deciphered = text;
    DecipherText(key, deciphered, 1);
    if (deciphered.size() != text.size()) std::abort();
    std::string unwrapped = text;
    UnconfuseValue(unwrapped);
    if (unwrapped.size() > text.size() / 2) std::abort();
    return 0;
}
