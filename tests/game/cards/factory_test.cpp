// The card factory: every card id gives its card (name, base, kind, target kind), nothing
// else gives an object; hands fill through it and groups copy cards by cloning.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/card_names.h"
#include "duel_fixture.h"
#include "game/cards/card_kit.h"

namespace cards_test {
namespace {

// Kind and target kind of every card, as the card families give them.
struct KindRow {
    int kind;
    int targetKind;
    std::vector<int> ids;
};
const KindRow kKinds[] = {
    {1, 16, {15, 32, 39, 40, 41, 59, 60, 64, 67, 68, 69, 71, 80, 109, 130, 177, 223, 276, 312,
             313, 317, 318, 321, 324, 325, 327, 676, 704}},
    {2, 1, {47, 146, 702, 706}},
    {2, 3, {24, 73, 75, 295, 692, 710}},
    {2, 4, {5, 56, 157, 301, 314, 687, 689}},
    {2, 8, {20, 690}},
    {2, 12, {54, 55, 76, 104, 147, 148, 185, 330, 345}},
    {2, 16, {84, 86, 89, 91, 149, 153, 197, 346, 684}},
    {2, 32, {85, 87}},
    {2, 64, {18, 42, 116, 122, 154, 221, 681, 705}},
    {2, 128, {225, 336, 337, 338, 339, 340, 341}},
    {3, 1, {8, 13, 49, 50, 93, 94, 98, 110, 120, 124, 129, 135, 137, 164, 165, 171, 187, 190,
            213, 214, 222, 296, 701, 708, 713}},
    {3, 2, {697}},
    {3, 3, {4, 6, 7, 10, 11, 36, 37, 44, 78, 79, 82, 96, 97, 100, 117, 121, 160, 293, 294,
            297, 694, 707, 712}},
    {3, 4, {52, 99, 105, 106, 131, 141, 158, 199, 350, 371, 672}},
    {3, 8, {118, 126}},
    {3, 12, {19, 43, 57, 83, 136, 159, 166, 176, 212, 353, 356}},
    {3, 16, {77, 90, 142, 175, 188, 194, 195, 207, 208, 220}},
    {3, 32, {92}},
    {3, 64, {12, 14, 17, 26, 72, 133, 134, 139, 145, 151, 172, 209, 210, 279, 280, 281, 282,
             283, 284, 303, 306, 711}},
    {3, 128, {198, 224, 227, 285, 286, 287, 288, 289, 290, 304, 305, 310, 333, 673, 674, 675,
              677, 678, 679}},
    {4, 1, {25, 123, 300}},
    {4, 3, {34, 114, 115, 132, 163, 167}},
    {4, 4, {22, 27, 30, 51, 150, 155, 342}},
    {4, 12, {23, 33, 344, 686, 688}},
    {4, 16, {170, 189}},
    {4, 64, {28, 152, 302, 691}},
    {4, 128, {9, 348, 352, 359}},
};

// The category a card's kind and target kind put it in.
char CategoryOf(int kind, int targetKind) {
    if (targetKind == kTargetGlobal) return kCardGlobal;
    if (targetKind == kTargetStructure) return kCardStructure;
    if (kind == kKindSummoning) return kCardSummoning;
    if (targetKind == kTargetSquare || targetKind == kTargetTerrain) return kCardSquare;
    return IsGroupTargetKind(targetKind) ? kCardGroup : kCardMinion;
}

// The category the object's base class puts it in.
char CategoryOfObject(CSpell* card) {
    if (dynamic_cast<CGroupSpell*>(card)) return kCardGroup;
    if (dynamic_cast<CMinionSpell*>(card)) return kCardMinion;
    return CategoryOf(card->GetKind(), card->GetTargetKind());
}

std::string TypeName(CSpell* card) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(*card).name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? name.get() : "";
}

TEST(CardFactoryTest, EveryIdGivesItsCardAndNothingElseGivesAnObject) {
    std::map<int, std::pair<int, int>> expected;
    for (const KindRow& row : kKinds) {
        for (int id : row.ids) expected[id] = {row.kind, row.targetKind};
    }
    ASSERT_EQ(expected.size(), 238u);
    CPlayer owner(1);
    std::map<char, int> perCategory;
    for (int id = -1; id <= 714; ++id) {
        SCOPED_TRACE(id);
        std::unique_ptr<CSpell> card(CreateSpell(id, &owner));
        const CCardListEntry* entry = FindCardListEntry(id);
        const auto want = expected.find(id);
        if (want == expected.end()) {
            EXPECT_EQ(card, nullptr);
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(card, nullptr);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(card->GetId(), id);
        EXPECT_EQ(card->GetName(), entry->name);
        EXPECT_EQ(card->GetOwner(), &owner);
        EXPECT_EQ(card->GetRefCount(), 0);
        EXPECT_EQ(card->GetKind(), want->second.first);
        EXPECT_EQ(card->GetTargetKind(), want->second.second);
        const char category = CategoryOf(want->second.first, want->second.second);
        EXPECT_EQ(entry->category, category);
        EXPECT_EQ(CategoryOfObject(card.get()), category);
        ++perCategory[category];
        // A built class carries the card's class name.
        if (IsCardClassBuilt(id)) {
            EXPECT_EQ(TypeName(card.get()), CardClassName(entry->name));
        }
    }
    EXPECT_EQ(perCategory, (std::map<char, int>{{'M', 68}, {'G', 54}, {'S', 28}, {'W', 30},
                                                {'T', 34}, {'Q', 24}}));
    // The list is in id order and names each card once.
    std::set<std::string> names;
    int last = 0;
    for (const CCardListEntry& e : GetCardList()) {
        EXPECT_GT(e.id, last);
        last = e.id;
        names.insert(e.name);
    }
    EXPECT_EQ(names.size(), 238u);
}

TEST(CardFactoryTest, ClassNamesFollowTheCardNames) {
    EXPECT_EQ(CardClassName("Xia's Walk"), "CXiasWalk");
    EXPECT_EQ(CardClassName("Will o' the Wisp"), "CWillOTheWisp");
    EXPECT_EQ(CardClassName("Rite Of Growth"), "CRiteOfGrowth");
    EXPECT_EQ(CardClassName("City-State"), "CCityState");
    EXPECT_EQ(CardClassName("Citizens' Militia"), "CCitizensMilitia");
}

TEST(CardFactoryTest, TheListEndsWithTheBuiltClasses) {
    const std::string text = FormatCardList();
    // The built counts grow as card families land; the last line names each built category.
    const std::size_t tailAt = text.rfind("238 names; classes built: ");
    ASSERT_NE(tailAt, std::string::npos);
    const std::string tail = text.substr(tailAt);
    EXPECT_EQ(tail.back(), '\n');
    for (const char* built : {" M 68", " W 30", " T 34"}) EXPECT_NE(tail.find(built), std::string::npos) << tail;
    EXPECT_NE(text.find("  333  Apocalypse             CApocalypse            built\n"),
              std::string::npos);
    EXPECT_NE(text.find("    4  Wrack                  CWrack                 built\n"),
              std::string::npos);
    // A card whose class is not built is listed with "-".
    for (const CCardListEntry& card : GetCardList()) {
        if (IsCardClassBuilt(card.id)) continue;
        char line[160];
        std::snprintf(line, sizeof line, "  %3d  %-22s %-22s -\n", card.id, card.name,
                      CardClassName(card.name).c_str());
        EXPECT_NE(text.find(line), std::string::npos) << line;
        break;
    }
}

using CardPiecesTest = DuelTest;

// The local hand fills through the factory; an id that names no card is skipped.
TEST_F(CardPiecesTest, DrawingFillsTheHandFromTheDeck) {
    dlg->GetDuelDeck().SetCardIds({9, 16, 4, 333, 5, 714, 352, 286});
    dlg->GetDuelDeck().ParseCards(false);
    first->RefillHand();
    std::vector<int> ids;
    for (const CPlayer::HandCard& card : first->GetHandPlaces()) {
        ids.push_back(card.spell->GetId());
        EXPECT_EQ(card.spell->GetOwner(), first);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{4, 5, 9, 333, 352}));
}

// A group card reaches every member as a copy of the same card and owner with its seed.
TEST_F(CardPiecesTest, GroupCopiesAreClonesThatKeepTheSeed) {
    CGroup* group = Warriors(first, 5, 5, 3);
    CSpell* card = CreateSpell(5, first);  // a group card
    card->SetSeed(-123456);
    card->SetTarget(group->GetFirstMember());
    card->SetTargetSquare(At(5, 5));
    ASSERT_TRUE(group->ReceiveSpell(card));
    std::set<CSpell*> copies;
    for (CCreature* m : group->GetMembers()) {
        CSpell* copy = m->GetAttachedSpells() ? m->GetAttachedSpells()->FindById(5) : nullptr;
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetOwner(), first);
        auto* seeded = dynamic_cast<CCard<CGroupSpell>*>(copy);
        ASSERT_NE(seeded, nullptr);
        EXPECT_EQ(seeded->GetSeed(), -123456);
        copies.insert(copy);
    }
    EXPECT_EQ(copies.size(), 3u);
}

}  // namespace
}  // namespace cards_test
