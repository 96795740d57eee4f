// Minion pictures: the health bar and the recruit's look by health, stars and label, the
// battle frames with their timer, and the weapon and mark overlays.
#include "game/duel/minion_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "creature_fixture.h"
#include "engine_cards.h"
#include "game/duel/creature_button.h"
#include "game/duel/creature_detail_dlg.h"
#include "game/rules/piece_view.h"
#include "platform/core/event_loop.h"

namespace {

using creature_test::CreatureUiTest;
namespace headless = plat::headless;

// Reads the current hit points as the detail dialog words them. With no such label the result is
// an empty string, so a comparison with the expected text fails instead of crashing.
std::string RecruitDetailLabelsHp(CCreature& creature) {
    for (const CDetailLabel& label : RecruitDetailLabels(creature, creature.GetNation(), false)) {
        if (label.id == kDetailCurrentHp) return label.text;
    }
    return {};
}

// Compares pixel by pixel. The size test must come first: the pixel count is taken from a alone,
// and a smaller b would be read past its end.
bool Same(const plat::Surface& a, const plat::Surface& b) {
    return a.size() == b.size() &&
           std::equal(a.data(), a.data() + static_cast<std::size_t>(a.width()) * a.height(), b.data());
}

// Follows each pair of hit points through two steps: scaling to a bar of 64 units, then choosing
// colour, position and look from the units alone. No art is needed, as only values and file names
// are compared.
TEST(MinionLook, HealthBarByHitPoints) {
    struct Row {
        int hitPoints, maxHitPoints, units;
        CHealthFill::Colour colour;
        int y, height;
        const char* look;
    };
    // Units are hit points times 64 over the maximum, rounded down and kept within 0 to 64: 7 of 9
    // gives 448 / 9 = 49. Green starts at 41 units, yellow at 26, and red covers the rest. The
    // bar's foot stays at 66, so y plus height is 66 in every row. A green bar is one pixel
    // shorter than its units, which is why 41 and 40 units both give height 40. The last row would
    // overflow a 32-bit product.
    const Row rows[] = {
        {64, 64, 64, CHealthFill::kGreen, 3, 63, "great.bmp"},
        {41, 64, 41, CHealthFill::kGreen, 26, 40, "great.bmp"},
        {40, 64, 40, CHealthFill::kYellow, 26, 40, "bad.bmp"},
        {26, 64, 26, CHealthFill::kYellow, 40, 26, "bad.bmp"},
        {25, 64, 25, CHealthFill::kRed, 41, 25, "worse.bmp"},
        {0, 64, 0, CHealthFill::kRed, 66, 0, "worse.bmp"},
        // A card may lower the maximum to 0: no division, an empty bar.
        {5, 0, 0, CHealthFill::kRed, 66, 0, "worse.bmp"},
        {-4, 9, 0, CHealthFill::kRed, 66, 0, "worse.bmp"},
        {7, 9, 49, CHealthFill::kGreen, 18, 48, "great.bmp"},
        {2147483647, 2147483647, 64, CHealthFill::kGreen, 3, 63, "great.bmp"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.hitPoints) + " of " + std::to_string(r.maxHitPoints));
        const int units = CMinionPicture::HealthUnits(r.hitPoints, r.maxHitPoints);
        EXPECT_EQ(units, r.units);
        const CHealthFill fill = CMinionPicture::HealthFill(units);
        EXPECT_EQ(fill.colour, r.colour);
        EXPECT_EQ(fill.y, r.y);
        EXPECT_EQ(fill.height, r.height);
        EXPECT_STREQ(CMinionPicture::HealthLook(units), r.look);
    }
    // A nation with its own folder gets it appended; nation 3 here falls back to the common
    // folder.
    EXPECT_EQ(CMinionPicture::NationFolder(8), "nations\\elf\\");
    EXPECT_EQ(CMinionPicture::NationFolder(3), "nations\\");
}

class MinionPictureTest : public CreatureUiTest {};

TEST_F(MinionPictureTest, StarsAndLabelFollowTheCreature) {
    // The expected pixels come from the star and tile bitmaps, so without the art there is nothing
    // to compare with.
    if (!HaveArt()) GTEST_SKIP() << "no generated installation tree";
    CGroup* group = Recruits(First(), 3, 3, "wa");
    CCreature* warrior = group->GetMemberAt(0);
    CCreature* archer = group->GetMemberAt(1);
    const CDIB& star = CBoardArt::Shared().Picture("nations\\star.bmp");
    const CDIB& tile = CBoardArt::Shared().Picture("nations\\tile.bmp");
    ASSERT_TRUE(star.IsValid());
    // Covers no stars, some, exactly five, and a level above the five places.
    for (int level : {0, 3, 5, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        warrior->SetLevel(level);
        CMinionPicture picture(*warrior, false);
        picture.Draw(&host, 10, 10, 1, kMinionPlain);
        const plat::Surface& image = *picture.GetImage().GetPixels();
        for (int i = 0; i < 5; ++i) {
            const plat::Point at = CMinionPicture::StarPosition(i, star.GetWidth());
            const plat::Point middle{at.x + star.GetWidth() / 2, at.y + star.GetHeight() / 2};
            // Level 3 expects star pixels at places 0 to 2 and bare tile at 3 and 4; level 9 is
            // capped to five stars. The tile is read at the same coordinates as the picture,
            // because it fills the picture from its top left corner.
            const plat::Pixel555 expected = i < std::min(level, 5)
                                                ? star.GetPixels()->at(star.GetWidth() / 2, star.GetHeight() / 2)
                                                : tile.GetPixels()->at(middle.x, middle.y);
            EXPECT_EQ(image.at(middle.x, middle.y), expected) << "star " << i;
        }
        EXPECT_EQ(picture.GetButton()->GetLabel(), "2/1");
    }
    // An archer's label shows its missile damage.
    CMinionPicture shooter(*archer, false);
    shooter.Draw(&host, 120, 10, 1, kMinionPlain);
    EXPECT_EQ(shooter.GetButton()->GetLabel(), "2/0");
    // The picture is drawn at x 120, yet the label's rectangle equals the constant: it does not
    // move with the place on the host.
    EXPECT_EQ(shooter.GetButton()->GetLabelControl().rect(), CMinionPicture::kLabelRect);
}

TEST_F(MinionPictureTest, DrawingChangesNothingTheRulesHold) {
    // Hit points above a lowered maximum are shown at the maximum but stay stored as they
    // are: the other computer, which may not draw this creature, must hold the same value.
    CGroup* group = Recruits(First(), 3, 3, "w");
    CCreature* warrior = group->GetFirstMember();
    // The warrior still has 9 hit points, so the stored value is now above its maximum of 5.
    warrior->SetBaseMaxHitPoints(5);
    CMinionPicture picture(*warrior, false);
    picture.Draw(&host, 10, 10, 1, kMinionPlain);
    EXPECT_EQ(CMinionPicture::ShownHitPoints(*warrior), 5);
    EXPECT_EQ(warrior->GetRawValues().hitPoints, 9);
    EXPECT_EQ(RecruitDetailLabelsHp(*warrior), "Current HP: 5");
    // Checked again because building the detail labels is a second path that reads the hit points
    // and must not write the lowered value back.
    EXPECT_EQ(warrior->GetRawValues().hitPoints, 9);
}

TEST_F(MinionPictureTest, AStrikeFrameGoesBackAfterItsTimerAndTheTimerGoesWithThePicture) {
    CGroup* group = Recruits(First(), 5, 5, "ww");
    panels->GetBar().SetSquare(At(5, 5), true);
    auto* picture = dynamic_cast<CMinionPicture*>(group->GetFirstMember()->GetPicture());
    ASSERT_NE(picture, nullptr);
    view->ShowCreatureFrame(group->GetFirstMember(), kFrameHit);
    EXPECT_EQ(picture->GetLastFlags(), kFrameHit);
    EXPECT_TRUE(picture->HasStrikeTimer());
    // Runs the event loop on virtual time until the timer is gone, with 1000 as the limit. The
    // flags are read only afterwards, since the frame goes back when the timer fires.
    headless::runVirtual([&] { return !picture->HasStrikeTimer(); }, 1000);
    EXPECT_EQ(picture->GetLastFlags(), kMinionPlain);

    // A picture deleted while its frame shows takes its timer with it.
    CCreature* second = group->GetMemberAt(1);
    view->ShowCreatureFrame(second, kFrameAttack);
    // The timer's id is the picture's address. It must be taken before DeletePicture; afterwards
    // it serves only as a number to look up.
    const auto id = reinterpret_cast<std::uintptr_t>(second->GetPicture());
    plat::Window* timers = view->GetGameWindow();
    // Without a running timer here, the check after the deletion would pass without proving
    // anything.
    ASSERT_TRUE(timers->hasTimer(id));
    second->DeletePicture();
    EXPECT_FALSE(timers->hasTimer(id));
    // Lets the loop run on after the deletion, so a tick still aimed at the deleted picture would
    // show up here.
    headless::runVirtual(nullptr, 400);
}

TEST_F(MinionPictureTest, WeaponsAndMarksPlainAndMirrored) {
    if (!HaveArt()) GTEST_SKIP() << "no generated installation tree";
    CGroup* group = Recruits(First(), 3, 3, "wa");
    CCreature* kinds[] = {group->GetMemberAt(0), group->GetMemberAt(1)};
    // The frame argument of the image lambda is an index into this array, so a change of order
    // changes what the comparisons below look at.
    const int frames[] = {kMinionPlain, kFrameAttack, kFrameHit, kFrameMiss, kFrameBounce};
    // Keeps the pictures alive to the end of the test, because the image lambda returns references
    // to surfaces they own.
    std::vector<std::unique_ptr<CMinionPicture>> pictures;
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
        for (int k = 0; k < 2; ++k) {
            for (int f = 0; f < 5; ++f) {
                auto p = std::make_unique<CMinionPicture>(*kinds[k], mirrored != 0);
                // Lays the pictures out as five columns and four rows on the host: the mirrored
                // archer's second frame goes to x 104, y 280.
                p->Draw(&host, 4 + f * 100, 10 + (mirrored * 2 + k) * 90, 1, frames[f]);
                pictures.push_back(std::move(p));
            }
        }
    }
    auto image = [&](int mirrored, int kind, int frame) -> const plat::Surface& {
        // Must match the nesting of the loops above: mirrored 1, kind 1, frame 1 is (1 * 2 + 1) *
        // 5 + 1 = 16.
        return *pictures[static_cast<std::size_t>((mirrored * 2 + kind) * 5 + frame)]->GetImage().GetPixels();
    };
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k ? "archer" : "warrior");
        EXPECT_FALSE(Same(image(0, k, 0), image(0, k, 1))) << "the attack weapon differs";
        EXPECT_FALSE(Same(image(0, k, 0), image(0, k, 2))) << "the hit mark shows";
        EXPECT_FALSE(Same(image(0, k, 0), image(0, k, 4))) << "the miss mark shows";
        EXPECT_FALSE(Same(image(0, k, 0), image(1, k, 0))) << "a combat panel's picture is mirrored";
        // The health bar is never mirrored.
        EXPECT_EQ(image(0, k, 0).at(6, 40), image(1, k, 0).at(6, 40));
    }
    Save(host, "minion_frames.png");
}

TEST_F(MinionPictureTest, ACreatureTheLocalCardsMayNotTargetLooksHiddenOutsideTheCombatPanel) {
    if (!HaveArt()) GTEST_SKIP() << "no generated installation tree";
    // Refuses every caster: the local player's cards may not aim at the creature.
    class CShroud : public card_harness::CTestMark {
    public:
        using CTestMark::CTestMark;
        // Setting the value to 0 is the refusal; the caster is not looked at, so both players are
        // turned down.
        void AcceptsCaster(CPlayer*, int& value) override { value = 0; }
    };
    CGroup* group = Recruits(Second(), 3, 3, "ww");
    CCreature* hidden = group->GetMemberAt(0);
    auto* shroud = new CShroud(Second());
    shroud->SetVisible(false);
    ASSERT_TRUE(hidden->AttachSpell(shroud));
    // Makes sure the mark really works before any picture is drawn; otherwise the comparisons
    // would say nothing about the hidden look.
    ASSERT_FALSE(hidden->AcceptsSpellsFrom(First()));

    // Two pictures of the same shrouded creature, which differ only in the flags they are drawn
    // with, and one of an unmarked creature of the same kind as the reference.
    CMinionPicture plainBar(*hidden, false), combat(*hidden, false), other(*group->GetMemberAt(1), false);
    plainBar.Draw(&host, 10, 10, 1, kMinionPlain);
    combat.Draw(&host, 110, 10, 1, kMinionPlain | kMinionCombatPanel);
    other.Draw(&host, 210, 10, 1, kMinionPlain);
    EXPECT_FALSE(Same(*plainBar.GetImage().GetPixels(), *other.GetImage().GetPixels()));
    // The combat panel flag alone brings back the ordinary look, down to the last pixel. The
    // different places on the host do not matter, as each picture's own image is compared.
    EXPECT_TRUE(Same(*combat.GetImage().GetPixels(), *other.GetImage().GetPixels()));
}

}  // namespace
