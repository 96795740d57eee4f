// Deck files from disk: any bytes. A file is either refused (and the deck unchanged) or
// loads into a deck that stores back to a file that loads to the same deck.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/deck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CDeck deck;
    deck.SetName("before");
    deck.AddCards(7, 2);
    try {
        auto ar = orv::Archive::ForLoading(std::string(reinterpret_cast<const char*>(data), size));
        deck.Serialize(ar);
    } catch (const orv::ArchiveError&) {
        if (deck.GetName() != "before" || deck.GetCardCount() != 2) __builtin_trap();
        return 0;
    }
    if (deck.GetCardCount() > CDeck::kMaxCards) __builtin_trap();
    auto out = orv::Archive::ForStoring();
    deck.Serialize(out);
    CDeck again;
    auto in = orv::Archive::ForLoading(out.Bytes());
    again.Serialize(in);
    if (again.GetCardIds() != deck.GetCardIds() || again.GetName() != deck.GetName() ||
        again.GetCardText() != deck.GetCardText())
        __builtin_trap();
    deck.ParseCards(true, [n = 0]() mutable { return (n++ * 7919) % 32768; });
    for (int i = 0; i <= deck.GetCardCount(); ++i) deck.DrawNext();
    return 0;
}
