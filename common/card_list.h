#pragma once
// CCardList: a deck while it is edited or checked. A flat array of card ids kept sorted in
// one of seven orders, with at most four copies of one id. Both programs use it: the deck
// editor's deck list and both deck choosers.
//
// Orders: 1 house, 2 and 3 total mana cost, 4 card kind, 5 target kind bits, 6 the six
// mana amounts kind by kind (Clarity, Order, World, Will, Strife, Mystery), any other value
// the card name. Ids without a card information record come first. Every tie is broken by
// card id, so copies of one id always stand together.
#include <array>

class CDeck;

class CCardList {
public:
    static constexpr int kSlots = 1000;
    // Slot values from this one up mean an empty slot.
    static constexpr int kEmpty = 20000;
    static constexpr int kMaxCopies = 4;
    static constexpr int kNameOrder = 0;

    CCardList() { Init(); }

    // Every slot empty, count 0.
    void Init();
    int CountOf(int id) const;
    // False when the list already holds four copies, the list is full or the id is an
    // empty value; otherwise adds it and re-sorts in the current order.
    bool Add(int id);
    // Empties the first slot holding the id and re-sorts in the current order (also when
    // the id was absent, which gives false).
    bool Remove(int id);
    // The deck's cards from its first, under the copy limit: a fifth copy is dropped.
    bool FromDeck(CDeck& deck);
    // The used slots in list order become the deck's cards.
    bool ToDeck(CDeck& deck) const;

    // Sorts the used slots in `order` and makes it the current order of every list.
    void Sort(int order);
    void Resort() { Sort(s_order); }

    // The 0-based line of the id among the distinct ids of the list; -1 when absent.
    int GetRow(int id) const;
    // Over the ids that have a card information record: the sum, and the largest, of the
    // amount of one mana kind bit; 0 for anything but one of the six bits.
    int TotalOfPower(int kind) const;
    int MaxOfPower(int kind) const;

    int GetCount() const { return m_count; }
    // The id in slot i (0 <= i < kSlots).
    int GetAt(int i) const { return m_ids[static_cast<std::size_t>(i)]; }

    static int GetCurrentOrder() { return s_order; }

private:
    std::array<int, kSlots> m_ids;
    int m_count = 0;
    // Shared by every list of the program.
    static int s_order;
};
