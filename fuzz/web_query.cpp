// The web part's query values: percent-decoding, page names and the password digest.
// Decoding never grows the text or lets a NUL through, a page name that passes is a plain
// file name, and a digest that parses is exactly the decimal text it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/store.h"
#include "server/web.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (auto decoded = orv_server::PercentDecode(text)) {
        if (decoded->size() > text.size() || decoded->find('\0') != std::string::npos) std::abort();
        if (orv_server::IsValidPageName(*decoded) &&
            (decoded->size() > 64 || decoded->find_first_of("./\\%") != std::string::npos))
            std::abort();
        if (orv_server::IsValidAccountName(*decoded) && decoded->find_first_of("./\\%' ") != std::string::npos)
            std::abort();
    }

    const long long digest = orv_server::ParseDigest(text);
    if (digest < -1) std::abort();
    if (digest >= 0) {
        // Leading zeros are the only other spelling of the same number.
        const std::size_t zeros = text.find_first_not_of('0');
        const std::string bare = zeros == std::string::npos ? "0" : text.substr(zeros);
        if (std::to_string(digest) != bare) std::abort();
    }

    for (const auto& [key, value] : orv_server::ParseQuery(text))
        if (key.empty() || key.size() > text.size() || value.size() > text.size()) std::abort();
    return 0;
}
