// Both escapings: any text must come back unchanged after escaping and unescaping, escaped
// token text must hold no character that means something in a line, and unescaping
// arbitrary outside text must never crash or grow the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/msg.h"
#include "common/text_utils.h"

namespace {

const QM_Misc::EscapeTable kTables[] = {QM_Misc::kUserRecordEscape, QM_Misc::kKeywordEscape,
                                        QM_Misc::kServerLineEscape, QM_Misc::kRealmEscape};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string escaped = EscapeToken(text);
    if (UnescapeToken(escaped) != text) std::abort();
    if (escaped.find_first_of(" _:*#~@") != std::string::npos) std::abort();
    if (UnescapeToken(text).size() > text.size()) std::abort();

    for (const QM_Misc::EscapeTable& table : kTables) {
        const std::string e = QM_Misc::Escape(text, table);
        if (QM_Misc::Unescape(e, table) != text) std::abort();
        if (e.find(' ') != std::string::npos) std::abort();
        if (QM_Misc::Unescape(text, table).size() > text.size()) std::abort();
    }
    return 0;
}
