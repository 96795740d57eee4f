// Received message components: reading a token list and the socket-event message from it
// must never crash, and what is read must write back to a readable token.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/log.h"
#include "common/msg.h"
#include "common/text_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        QM_Misc::SetLogLevel(-1);  // no log file for the fuzzer
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Components as the line reader cuts them: at "_".
    CTokenList list(CTokenList::kRead, 0);
    size_t start = 0;
    for (;;) {
        size_t end = text.find('_', start);
        list.AddToken(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    while (!list.IsEmpty()) {
        int value = 0;
        if (TokenToInt(list.PeekToken(), value)) {
            int again = 0;
            if (!TokenToInt(std::to_string(value), again) || again != value) std::abort();
        }
        CSocksMsg msg;
        msg.Tokens(&list);
        if (msg.m_kind < CSocksMsg::kNone || msg.m_kind > CSocksMsg::kLeft) std::abort();
        CTokenList out(CTokenList::kWrite, 0);
        msg.Tokens(&out);
        out.SetMode(CTokenList::kRead);
        CSocksMsg back;
        back.Tokens(&out);
        if (back.m_kind != msg.m_kind) std::abort();
        if ((msg.m_kind == CSocksMsg::kJoined || msg.m_kind == CSocksMsg::kLeft) && back.m_nick != msg.m_nick) {
            std::abort();
        }
    }
    if (!list.NextToken().empty()) std::abort();

    // The line tokenizer over the same bytes.
    CTokenizer tokenizer(text, kLineSeparators);
    for (int i = 0; i < 4; ++i) {
        std::string rest = tokenizer.GetTokens(i, -1);
        if (rest.size() > text.size()) std::abort();
        tokenizer.NextToken();
    }
    return 0;
}
