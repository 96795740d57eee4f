// Deck files from disk: any bytes. A file is either refused (and the deck unchanged) or
// loads into a deck that stores back to a file that loads to the same deck, field by
// field, and stores again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/deck.h"

namespace {

std::vector<int> DrawAll(CDeck deck) {
    std::vector<int> order;
    for (int id = deck.DrawNext(); id != -1; id = deck.DrawNext()) order.push_back(id);
    return order;
}

bool SameDeck(const CDeck& a, const CDeck& b) {
    return a.GetName() == b.GetName() && a.GetReserved() == b.GetReserved() && a.GetHouse() == b.GetHouse() &&
           a.GetCardCount() == b.GetCardCount() && a.GetCardIds() == b.GetCardIds() &&
           a.GetCardText() == b.GetCardText() && a.GetDrawIndex() == b.GetDrawIndex() &&
           a.GetRecruitKind() == b.GetRecruitKind() && a.MinimumSizeText() == b.MinimumSizeText() &&
           DrawAll(a) == DrawAll(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CDeck deck;
    deck.SetName("before");
    deck.SetReserved(1);
    deck.SetHouse(3);
    deck.AddCards(7, 2);
    const CDeck before = deck;
    try {
        auto ar = orv::Archive::ForLoading(std::string(reinterpret_cast<const char*>(data), size));
        deck.Serialize(ar);
    } catch (const orv::ArchiveError&) {
        if (!SameDeck(deck, before)) __builtin_trap();
        return 0;
    }
    if (deck.GetCardCount() > CDeck::kMaxCards || deck.GetDrawIndex() != 0) __builtin_trap();
    // A loaded deck draws in file order.
    if (DrawAll(deck) != deck.GetCardIds()) __builtin_trap();
    auto out = orv::Archive::ForStoring();
    deck.Serialize(out);
    CDeck again;
    auto in = orv::Archive::ForLoading(out.Bytes());
    again.Serialize(in);
    if (!SameDeck(again, deck)) __builtin_trap();
    auto out2 = orv::Archive::ForStoring();
    again.Serialize(out2);
    if (out2.Bytes() != out.Bytes()) __builtin_trap();

    deck.ParseCards(true, [n = 0]() mutable { return (n++ * 7919) % 32768; });
    for (int i = 0; i <= deck.GetCardCount(); ++i) deck.DrawNext();
    return 0;
}
