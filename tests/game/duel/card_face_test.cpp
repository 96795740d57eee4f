// The parts of a card's face: its name-strip row and its column of cost icons.
#include "game/duel/card_face.h"

#include <gtest/gtest.h>

#include "common/card_data.h"
#include "common/card_names.h"
#include "common/dib.h"
#include "common/spell_cost.h"

namespace {

// A listed card's row is the number of listed ids below its own. If only 2, 5 and 9 were listed,
// they would have rows 0, 1 and 2, and 3 would read 0 like other unlisted ids.
TEST(CardFace, NameRowsCountTheCardsBelow) {
    BuildCardNameRows();
    int below = 0;
    int cards = 0;
    for (int id = 0; id < kCardIdCount; ++id) {
        if (!FindCardListEntry(id)) {
            EXPECT_EQ(GetCardNameRow(id), 0) << id;
            continue;
        }
        EXPECT_EQ(GetCardNameRow(id), below++) << id;
        ++cards;
    }
    // Keeps the loop from passing on an empty or nearly empty card list.
    EXPECT_GT(cards, 200);
    // Building again gives the same rows; ids outside the table read row 0.
    const int last = GetCardNameRow(kCardIdCount - 1);
    BuildCardNameRows();
    EXPECT_EQ(GetCardNameRow(kCardIdCount - 1), last);
    for (int id : {-1, kCardIdCount, 100000}) EXPECT_EQ(GetCardNameRow(id), 0) << id;
}

TEST(CardFace, CostIconsRunDownInKindOrder) {
    CSpellCost cost;
    cost.AddPower(MANA_MYSTERY, 2);
    cost.AddPower(MANA_WILL, 1);
    cost.AddPower(MANA_STRIFE, 1);
    cost.AddPower(MANA_ORDER, 3);
    const int h = 20;
    // The powers were added in another order, so the sequence here comes from the kinds. With
    // icons 20 high the first four lie 19 apart, at 23, 42, 61 and 80, each overlapping the one
    // above by a pixel; the rest lie 22 apart, at 102, 124 and 146.
    const std::vector<std::pair<int, int>> want = {
        {MANA_ORDER, 23},  {MANA_ORDER, 23 + h - 1}, {MANA_ORDER, 23 + 2 * (h - 1)}, {MANA_WILL, 23 + 3 * (h - 1)},
        {MANA_STRIFE, 80 + h + 2}, {MANA_MYSTERY, 102 + h + 2}, {MANA_MYSTERY, 124 + h + 2}};
    std::vector<std::pair<int, int>> got;
    for (const CostIcon& icon : CostIconColumn(cost, h, 0, 23)) {
        EXPECT_EQ(icon.at.x, 0);
        got.emplace_back(icon.kind, icon.at.y);
    }
    EXPECT_EQ(got, want);
    EXPECT_TRUE(CostIconColumn(CSpellCost(), h, 23, 286).empty());
    // With -1 as the first number the second one is used; otherwise the first wins.
    EXPECT_EQ(CardPictureNumber(-1, 42), 42);
    EXPECT_EQ(CardPictureNumber(7, 42), 7);
}

TEST(CardFace, NameStripAndIconsOnTheBlankCard) {
    CDIB face;
    if (!face.Load("bin\\bitmaps\\cards\\small_cards\\blank.bmp")) GTEST_SKIP() << "no generated installation tree";
    CDIB names;
    ASSERT_TRUE(names.Load("bin\\bitmaps\\cards\\CardNames.bmp"));
    BuildCardNameRows();
    const int id = GetCardList()[3].id;
    ASSERT_TRUE(CopyNameStrip(face, id, 0, 0));
    // The card's row in the names picture starts at its row number times the row height, and the
    // strip on the face must match it pixel for pixel.
    const int row = GetCardNameRow(id) * kCardNameRowHeight;
    for (int y : {0, 11, 22})
        for (int x : {0, 30, face.GetWidth() - 1})
            EXPECT_EQ(face.GetPixels()->at(x, y), names.GetPixels()->at(x, row + y)) << x << "," << y;

    // Two Order icons change the column below the strip and nothing to its right.
    const plat::Surface before = *face.GetPixels();
    CSpellCost cost;
    cost.AddPower(MANA_ORDER, 2);
    ASSERT_TRUE(DrawCostIcons(face, cost, 0, 23));
    CDIB order;
    ASSERT_TRUE(order.Load("bin\\bitmaps\\mana\\order.bmp"));
    int changed = 0;
    int outside = 0;
    for (int y = 0; y < face.GetHeight(); ++y)
        for (int x = 0; x < face.GetWidth(); ++x) {
            const bool differs = face.GetPixels()->at(x, y) != before.at(x, y);
            // The two icons overlap by one pixel, so they take up twice the icon height less one:
            // 39 rows for icons 20 high.
            const bool inColumn = x < order.GetWidth() && y >= 23 && y < 23 + 2 * order.GetHeight() - 1;
            (inColumn ? changed : outside) += differs ? 1 : 0;
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
}

}  // namespace
