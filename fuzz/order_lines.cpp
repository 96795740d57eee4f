// The opponent's game lines: reassembling them into order messages must never crash or grow
// without bound, and every pack read as valid must write back to the same tokens.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/log.h"
#include "game/duel/order_agents.h"
#include "game/duel/orders.h"

namespace {

// Makes the messages of the order types for the dispatcher and checks what it is handed.
class CCheckingAgent : public CMsgAgent {
public:
    CMsg* CreateMsg(int type) override {
        switch (type) {
            case MsgType::GamePack:
                return new CGameMsgPack;
            case MsgType::GameAck:
                return new CGameAckMsg;
            default:
                return nullptr;
        }
    }
    void OnMessage(CMsg* msg, int) override {
        auto* pack = dynamic_cast<CGameMsgPack*>(msg);
        if (!pack || !pack->IsValid()) return;
        const std::vector<std::string> tokens = WriteTokens(*pack);
        std::unique_ptr<CMsg> back = ReadOrderMsg(MsgType::GamePack, tokens);
        auto* again = dynamic_cast<CGameMsgPack*>(back.get());
        if (!again || !again->IsValid() || WriteTokens(*again) != tokens) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        QM_Misc::SetLogLevel(-1);  // no log file for the fuzzer
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CLocalDispatcher dispatcher;
    CCheckingAgent agent;
    dispatcher.RegisterAgent(&agent, MsgType::GamePack);
    dispatcher.RegisterAgent(&agent, MsgType::GameAck);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        dispatcher.ReceiveLine(text.substr(start, end - start));
        dispatcher.DeliverQueued();
        start = end + 1;
    }
    dispatcher.UnregisterAgent(&agent, MsgType::GamePack);
    dispatcher.UnregisterAgent(&agent, MsgType::GameAck);
    return 0;
}
