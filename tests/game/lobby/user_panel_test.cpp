// The lobby panel and user list as models: titles, ordinals, colours, the ranking row,
// and the selection kept by nick across a refresh of the list.
#include <gtest/gtest.h>

#include <string>

#include "game/lobby/realm.h"
#include "game/lobby/user_panel.h"

namespace {

// Fills just the slots the title and ranking texts read: 0 for the rating, 8 for the place and 9
// for the number of ranked players.
CPlayerRecord Record(int rating, int position, int players) {
    CPlayerRecord r;
    r.w[0] = rating;
    r.w[8] = position;
    r.w[9] = players;
    return r;
}

// The default icon 135 maps to index 0.
CRealmUser User(const std::string& name, int rating = 0, int icon = 135) {
    CRealmUser u(name);
    u.record = Record(rating, 0, 0);
    u.icon = icon;
    return u;
}

TEST(UserPanel, TitleByRatingAndPosition) {
    struct Case {
        int rating, position, players;
        const char* title;
    };
    // The rating picks a title, with steps such as 99 Novice and 100 Initiate, and the place can
    // then lower it: at 800, place 12 of 500 is still Immortal but 13 is Arch-Magus. A place far
    // beyond the count, 5000 of 10, stops at the lowest title instead of running past it.
    const Case cases[] = {
        {1250, 3, 500, "Immortal"},    {900, 20, 500, "Arch-Magus"}, {450, 400, 500, "Mystic"},
        {0, 0, 0, "Novice"},           {99, 1, 500, "Novice"},       {100, 1, 500, "Initiate"},
        {149, 1, 500, "Initiate"},     {150, 1, 500, "Mystic"},      {799, 1, 500, "Arch-Magus"},
        {800, 12, 500, "Immortal"},    {800, 13, 500, "Arch-Magus"}, {350, 100, 500, "Enchanter"},
        {-5, 0, 0, "Novice"},          {2000, 1, 1, "Enchanter"},     {700, 5000, 10, "Novice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rating << " at " << c.position << " of " << c.players);
        EXPECT_STREQ(TitleText(TitleIndex(Record(c.rating, c.position, c.players))), c.title);
    }
}

TEST(UserPanel, BrokenRankedCountDividesByNothing) {
    // A count of -1 would make the divisor zero; the title is then not lowered at all.
    EXPECT_STREQ(TitleText(TitleIndex(Record(650, 40, -1))), "Magus");
    EXPECT_STREQ(TitleText(TitleIndex(Record(900, 5, -1))), "Immortal");
    EXPECT_STREQ(TitleText(TitleIndex(Record(900, 5, -2000))), "Immortal");
    // Both numbers are close to the top of a 32-bit int, so scaling the place before dividing must
    // not overflow; last place still ends as Novice.
    EXPECT_STREQ(TitleText(TitleIndex(Record(900, 2000000000, 2000000000))), "Novice");
}

TEST(UserPanel, OrdinalAndRankingTexts) {
    // The last two digits matter: 11 to 13 and 111 to 113 take th, although 21, 22 and 123 follow
    // their last digit.
    const std::pair<int, const char*> cases[] = {{1, "st"},   {2, "nd"},   {3, "rd"},   {4, "th"},  {11, "th"},
                                                 {12, "th"},  {13, "th"},  {21, "st"},  {22, "nd"}, {101, "st"},
                                                 {111, "th"}, {112, "th"}, {113, "th"}, {123, "rd"}};
    for (const auto& [position, suffix] : cases)
        EXPECT_EQ(OrdinalText(position, 500), std::string(suffix) + " of 500") << position;

    EXPECT_EQ(RankingText(Record(1250, 21, 500)), "21st of 500");
    // Either a rating of 0 or a place of 0 is enough to count as unranked.
    EXPECT_EQ(RankingText(Record(0, 21, 500)), "Unranked");
    EXPECT_EQ(RankingText(Record(1250, 0, 500)), "Unranked");
}

TEST(UserPanel, IconAndColourIndex) {
    EXPECT_EQ(IconIndex(135), 0);
    EXPECT_EQ(IconIndex(130), 3);
    EXPECT_EQ(IconIndex(200), 17);
    EXPECT_EQ(IconIndex(199), 66);
    EXPECT_EQ(IconIndex(144), 0);  // not in the table
    // A negative icon number gives 3, not the 0 of an unknown positive one.
    EXPECT_EQ(IconIndex(-7), 3);

    // The results follow the absolute value modulo 17: 66 leaves 15 after 51, and -18 becomes 18
    // and then 1.
    const std::pair<int, int> colours[] = {{-1, 1}, {0, 0}, {16, 16}, {17, 0}, {66, 15}, {-18, 1}};
    for (const auto& [icon, colour] : colours)
        EXPECT_EQ(ChatColourIndex(icon), colour) << icon;
    EXPECT_EQ(ChatColour(13).r, 255);
    EXPECT_EQ(ChatColour(-1).g, 115);
}

TEST(UserPanel, SelectionByNickSurvivesRefresh) {
    CUserList list;
    list.AddUser(User("Alice", 1250), false);
    list.AddUser(User("Bert"), true);
    ASSERT_EQ(list.Items().size(), 2u);
    EXPECT_EQ(list.Items()[0].displayName, "(Bert)");  // newest first, muted in parentheses
    EXPECT_EQ(list.Items()[1].iconIndex, 0);

    // Select ignores case, so alice finds Alice.
    list.Select("alice");
    CSelectionTracker tracker;
    // Update returns true when the selected user differs from the one it saw last.
    EXPECT_TRUE(tracker.Update(list.GetSelectedUser()));
    const CRealmUser* before = list.GetSelectedUser();
    ASSERT_NE(before, nullptr);

    // A WHO refresh replaces every entry: new objects, same nicks.
    list.Clear();
    list.AddUser(User("Bert"), true);
    list.AddUser(User("Carol"), false);
    // Same nick in other case and with a new rating: the selection must find this new object, and
    // the 1300 below proves it is not the old one.
    list.AddUser(User("ALICE", 1300), false);
    const CRealmUser* after = list.GetSelectedUser();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->record.w[0], 1300);
    EXPECT_FALSE(tracker.Update(after));  // the same user, not a change

    list.Select("Carol");
    EXPECT_TRUE(tracker.Update(list.GetSelectedUser()));
    // Removing the selected user empties the selection. The tracker reports that as one change,
    // and a second null as none.
    list.RemoveUser("carol");
    EXPECT_EQ(list.GetSelectedUser(), nullptr);
    EXPECT_TRUE(tracker.Update(list.GetSelectedUser()));
    EXPECT_FALSE(tracker.Update(nullptr));

    // After Carol's removal ALICE and Bert remain. The nick matches Bert without regard to case,
    // so the new entry takes his place and moves to the front, and the size stays 2.
    list.AddUser(User("bert"), false);  // re-added replaces, unmuted
    EXPECT_EQ(list.Items().size(), 2u);
    EXPECT_EQ(list.Items()[0].displayName, "bert");
    list.SetMuted("BERT", true);
    EXPECT_EQ(list.Items()[0].displayName, "(bert)");
}

TEST(UserPanel, PanelTextsByStateAndSelection) {
    CRealmUser alice = User("Alice", 1250);
    // The values all differ, so a row that reads the wrong slot shows up in the comparison below.
    alice.record.w = {1250, 10, 4, 2, 1, 17, 94, 12, 3, 500, 0};
    UserPanelInput in;
    in.playerName = "Me";
    in.realmDescription = "Ranked realm";
    in.realmJoined = true;
    // State 1 with a joined realm is the one tested here in which a challenge is possible, and the
    // status line then shows the billboard.
    in.state = 1;
    in.billboard = "hello";

    UserPanelTexts none = BuildUserPanel(in);
    EXPECT_EQ(none.playerRow, "Me in");
    EXPECT_TRUE(none.titleRow.empty());
    for (const std::string& row : none.recordRows)
        EXPECT_TRUE(row.empty());
    EXPECT_FALSE(none.whisperPossible);
    EXPECT_FALSE(none.challengeEnabled);

    in.selected = &alice;
    in.selectedMuted = true;
    UserPanelTexts sel = BuildUserPanel(in);
    // Rating 1250 at place 3 of 500 is high enough for the top title to stand.
    EXPECT_EQ(sel.titleRow, "The Immortal Alice");
    // The 5 stands in no slot of the record, so that row is calculated rather than copied.
    EXPECT_EQ(sel.recordRows, (std::array<std::string, 6>{"10", "5", "2", "94%", "3rd of 500", "1250"}));
    EXPECT_EQ(sel.whisperRow, "Whisper to Alice");
    EXPECT_EQ(sel.muteRow, "Mute Alice");
    EXPECT_TRUE(sel.showWhisperSet && !sel.showWhisperClear);
    EXPECT_TRUE(sel.showMuteOff && !sel.showMuteOn);
    EXPECT_TRUE(sel.challengeEnabled);
    EXPECT_EQ(sel.challengeCaption, "Challenge Alice");
    EXPECT_EQ(sel.status, "hello");

    // The player is called Me, so the panel must recognise its own user without regard to case.
    CRealmUser me = User("ME");
    in.selected = &me;
    EXPECT_FALSE(BuildUserPanel(in).whisperPossible);  // the player itself

    in.selected = &alice;
    // Alice stays selected in the states below, so the disabled challenge comes from the state and
    // not from a missing selection.
    in.partner = "Alice";
    const std::pair<int, const char*> states[] = {
        {0, "Connecting..."}, {2, "Challenging Alice..."}, {3, "Challenge from Alice..."},
        {4, "Launching game with Alice..."}};
    for (const auto& [state, status] : states) {
        in.state = state;
        const UserPanelTexts t = BuildUserPanel(in);
        EXPECT_EQ(t.status, status);
        EXPECT_FALSE(t.challengeEnabled);
    }
    in.state = 1;
    // State 1 without a joined realm reads like state 0, and the billboard is not shown.
    in.realmJoined = false;
    EXPECT_EQ(BuildUserPanel(in).status, "Connecting...");
}

}  // namespace
