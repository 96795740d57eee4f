// Settings files are read from disk where anything may have been written: parsing must
// survive any bytes, and what the store writes back must read again the same, without
// problems.
#include "platform/sys/settings.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool sameTree(const plat::SettingsStore::Tree& a, const plat::SettingsStore::Tree& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.name != ib->second.name ||
            ia->second.values.size() != ib->second.values.size()) {
            return false;
        }
        for (auto va = ia->second.values.begin(), vb = ib->second.values.begin(); va != ia->second.values.end();
             ++va, ++vb) {
            const auto& x = va->second;
            const auto& y = vb->second;
            if (va->first != vb->first || x.name != y.name || x.isInt != y.isInt || x.intValue != y.intValue ||
                x.text != y.text) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    auto tree = plat::SettingsStore::parse(text, &problems);
    std::vector<std::string> again;
    auto reread = plat::SettingsStore::parse(plat::SettingsStore::serialize(tree), &again);
    // An empty key with no values is not written, so it does not come back.
    if (auto top = tree.find(""); top != tree.end() && top->second.values.empty()) tree.erase(top);
    if (!again.empty() || !sameTree(tree, reread)) std::abort();
    return 0;
}
