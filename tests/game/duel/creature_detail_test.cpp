// The detail views: their labels for a monster, recruits and the nation view, and closing by
// a click (the view goes after the click's handling).
#include "game/duel/creature_detail_dlg.h"

#include <gtest/gtest.h>

#include "creature_fixture.h"
#include "game/duel/creature_button.h"
#include "game/duel/minion_picture.h"
#include "platform/core/event_loop.h"

namespace {

using creature_test::CreatureUiTest;
namespace headless = plat::headless;

class CreatureDetailTest : public CreatureUiTest {};

// Keeps the texts and drops the rectangles, so that a whole view can be compared in one line.
std::vector<std::string> Texts(const std::vector<CDetailLabel>& labels) {
    std::vector<std::string> texts;
    for (const CDetailLabel& l : labels) texts.push_back(l.text);
    return texts;
}

// Checks the label functions directly, without opening a view. The result has a fixed shape: six
// values, then the text, which stays as an empty last label when there is nothing to say.
TEST_F(CreatureDetailTest, LabelsOfMonstersAndRecruits) {
    auto* group = new CGroup(Second(), At(4, 4), 0);
    At(4, 4)->AddGroup(group);
    // Built with hand damage 3, missile damage 0 and 12 hit points. The missile value of 0 is
    // shown as N/A, not as a number.
    auto* beast = new CMonster(Second(), group, 3, 0, 12, 1, 1, 2, 0, 1, "Test Beast", -1, 900300);
    group->AddMember(beast, -1);
    EXPECT_EQ(Texts(CreatureDetailLabels(*beast, "It bites.")),
              (std::vector<std::string>{"Hand Damage: 3", "Missile Damage: N/A", "Level: 2", "Maximum HP: 12",
                                        "Current HP: 12", "Armor: 1", "It bites."}));

    CGroup* humans = Recruits(First(), 5, 5, "wa", 32);
    CGroup* elves = Recruits(First(), 7, 7, "wa", 8);
    // Humans train the hand, elves the bow: neither shows for the other kind.
    const auto humanArcher = RecruitDetailLabels(*humans->GetMemberAt(1), 32, false);
    EXPECT_EQ(Texts(humanArcher), (std::vector<std::string>{"Hand Damage: N/A", "Missile Damage: 2", "Level: 1",
                                                            "Maximum HP: 7", "Current HP: 7", "Armor: 0", ""}));
    EXPECT_EQ(RecruitDetailLabels(*elves->GetMemberAt(0), 8, false).back().text, "");
    EXPECT_EQ(RecruitDetailLabels(*humans->GetMemberAt(0), 32, false).back().text,
              "  +1 Hand Damage on first attack\n       each battle");
    EXPECT_EQ(RecruitDetailLabels(*elves->GetMemberAt(1), 8, false).back().rect.top, 395);
    EXPECT_EQ(TrainingText(2048, false, true), "  Water Walking");
    // This text brings its own line break in front, so it can follow another bonus; the one above
    // starts without a break.
    EXPECT_EQ(TrainingText(16, true, false), "\n  +1 Armor if trained as warrior");
}

// The nation view describes what nation 8 offers, without a creature on the board. That is why
// damage 0 is written as 0 here and not as N/A, and why level and current hit points stay empty.
TEST_F(CreatureDetailTest, TheNationViewShowsTheOfferAndAClickClosesIt) {
    plat::Dialog* view = OpenRecruitDetail(&host, 8);
    ASSERT_NE(view, nullptr);
    auto* recruit = dynamic_cast<CRecruitDlg*>(view);
    ASSERT_NE(recruit, nullptr);
    EXPECT_TRUE(view->isVisible());
    struct Row {
        int id;
        int y;
        const char* text;
    };
    // The four values stand 15 pixels apart, from 295 to 340, and the text follows at 365. The
    // text joins the archer's bonus and the warrior's, since the offer covers both professions.
    const Row rows[] = {{kDetailHand, 295, "Hand Damage: 0"},
                        {kDetailMissile, 310, "Missile Damage: 2"},
                        {kDetailMaxHp, 325, "Maximum HP: 7"},
                        {kDetailArmor, 340, "Armor: 0"},
                        {kDetailText, 365,
                         "  +1 Missile Damage on first\n       attack each battle\n  +1 Armor if trained as warrior"}};
    for (const Row& r : rows) {
        EXPECT_EQ(recruit->Label(r.id).rect().top, r.y) << r.id;
        EXPECT_EQ(recruit->Label(r.id).text(), r.text);
    }
    EXPECT_EQ(recruit->Label(kDetailLevel).text(), "");
    EXPECT_EQ(recruit->Label(kDetailCurrentHp).text(), "");
    if (HaveArt()) {
        EXPECT_EQ(view->rect().size(), (plat::Size{234, 442}));
        Save(*view, "recruit_detail_elf.png");
    }

    // The click closes it; the object goes once the click's handling is over.
    headless::click(*view, {100, 100});
    plat::pumpPending();
    EXPECT_EQ(GetDetailDialogs().Get(), nullptr);
}

// One group holds a monster and a recruit, so the same gesture has to choose between two kinds of
// view. Opening the second replaces the first, and a single press closes whichever is open.
TEST_F(CreatureDetailTest, ADoubleClickOnAMonsterOpensItsViewAndAPressOnACreatureClosesIt) {
    auto* group = new CGroup(Second(), At(4, 4), 0);
    At(4, 4)->AddGroup(group);
    // Called up by card 32, whose art it shows.
    group->AddMember(new CMonster(Second(), group, 3, 0, 12, 1, 1, 2, 0, 1, "Test Beast", -1, 32), -1);
    group->AddMember(new CWarriorRecruit(Second(), group, 2, 0, 9, 1, 1, 1, 32), -1);
    panels->GetBar().SetSquare(At(4, 4), true);
    // Needs the bar to be showing the group, since the picture and its button come from there. The
    // result of the cast is used unchecked, so call it only while the group is shown.
    auto button = [&](int i) {
        return dynamic_cast<CMinionPicture*>(group->GetMemberAt(i)->GetPicture())->GetButton();
    };
    headless::doubleClick(*button(0), {40, 40});
    // The view is looked up after the pending events have run, not straight after the double
    // click.
    plat::pumpPending();
    auto* monster = dynamic_cast<CCreatureDlg*>(GetDetailDialogs().Get());
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->Label(kDetailLevel).text(), "Level: 2");
    EXPECT_EQ(monster->Label(kDetailText).rect(), plat::Rect::fromXywh(30, 372, 180, 60));
    if (HaveArt()) Save(*monster, "creature_detail_monster.png");

    // Opening the recruit's view takes the monster's away, so the monster pointer is not used from
    // here on.
    headless::doubleClick(*button(1), {40, 40});
    plat::pumpPending();
    EXPECT_NE(dynamic_cast<CRecruitDlg*>(GetDetailDialogs().Get()), nullptr) << "one view at a time";

    // A single press and release, in contrast to the double clicks above; it must close the view
    // without opening another.
    headless::mouseDown(*button(1), {40, 40});
    headless::mouseUp(*button(1), {40, 40});
    plat::pumpPending();
    EXPECT_EQ(GetDetailDialogs().Get(), nullptr);
}

}  // namespace
