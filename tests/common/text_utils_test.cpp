/*
 * Checks the text helpers: splitting lines into tokens, escaping fields for files and protocol
 * lines, masking words, building the sender part of a chat line, and feeding a buffer to a stream
 * reader in pieces. Most tests walk a table of inputs and expected results, so a new rule usually
 * needs just a new row. The font name is the one piece of state shared with other tests.
 */
#include "common/text_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(TokenizerTest, GetTokensKeepsInnerSeparatorsAndDropsOuterOnes) {
    struct Case {
        const char* text;
        const char* separators;
        int first;
        int last;
        const char* expected;
    };
    // Tokens count from 0 and a last index of -1 means up to the end. The result is a slice of the
    // text, so tokens 0 to 1 keep both blanks between them. A last index past the end is cut back,
    // while a first index that is negative, past the end or above the last gives an empty string.
    const Case cases[] = {
        // A server entry: keyword, two blanks, host, colon, port, carriage return.
        {"lobby  host.example:6667\r", kLineSeparators, 1, -1, "host.example:6667"},
        {"lobby  host.example:6667\r", kLineSeparators, 1, 1, "host.example"},
        {"lobby  host.example:6667\r", kLineSeparators, 2, 2, "6667"},
        {"lobby  host.example:6667\r", kLineSeparators, 0, 1, "lobby  host.example"},
        {"a b c", " ", 5, 5, ""},
        {"a b c", " ", 3, -1, ""},
        {"a b c", " ", 1, 9, "b c"},
        {"  lead trail  ", " ", 0, -1, "lead trail"},
        {"  lead trail  ", " ", 0, 0, "lead"},
        {"a b c", " ", 2, 1, ""},
        {"a b c", " ", -1, 1, ""},
        {"", " ", 0, -1, ""},
        {"   ", " ", 0, -1, ""},
        {"nosep", "", 0, 0, "nosep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" " << c.first << ".." << c.last);
        CTokenizer t(c.text, c.separators);
        EXPECT_EQ(t.GetTokens(c.first, c.last), c.expected);
    }
}

TEST(TokenizerTest, NextTokenConsumesTokensInOrder) {
    CTokenizer t("  one:two  three\r\n", kLineSeparators);
    EXPECT_TRUE(t.IsSeparator(':'));
    EXPECT_FALSE(t.IsSeparator('o'));
    // GetToken only looks: the NextToken call after it still returns the first token. NextToken
    // removes the token together with the separators after it.
    EXPECT_EQ(t.GetToken(2), "three");
    EXPECT_EQ(t.NextToken(), "one");
    EXPECT_EQ(t.GetText(), "two  three");
    EXPECT_EQ(t.NextToken(), "two");
    EXPECT_EQ(t.NextToken(), "three");
    EXPECT_EQ(t.NextToken(), "");
    EXPECT_EQ(t.GetText(), "");
}

TEST(EscapeTablesTest, EachTableRoundTripsEveryCharacterItNames) {
    struct Case {
        const char* label;
        QM_Misc::EscapeTable table;
        std::string text;
        std::string escaped;
    };
    // Each table swaps the blank for one plain character and writes that character itself as a
    // slash pair, so the two stay apart. In user records a blank becomes + and a real + becomes
    // /P, so "C++ fan" turns into C/P/P+fan.
    const Case cases[] = {
        {"user record", QM_Misc::kUserRecordEscape, "a b:c\nd\re/f", "a+b/Cc/Nd/Re//f"},
        {"user record plus", QM_Misc::kUserRecordEscape, "C++ fan", "C/P/P+fan"},
        {"keyword", QM_Misc::kKeywordEscape, "a b_c/d", "a_b/Uc//d"},
        {"server line", QM_Misc::kServerLineEscape, "x y_z/\r\n", "x_y/Uz///R/N"},
        {"realm", QM_Misc::kRealmEscape, "my realm/1+1", "my+realm//1/P1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(QM_Misc::Escape(c.text, c.table), c.escaped);
        EXPECT_EQ(QM_Misc::Unescape(c.escaped, c.table), c.text);
    }
}

TEST(EscapeTablesTest, UnescapeDropsUnknownPairsAndATrailingSlash) {
    struct Case {
        const char* text;
        const char* unescaped;
    };
    // Pairs are read from left to right. In "//U" the first two characters make one slash, so the
    // U stands for itself and is not taken as the code for an underscore.
    const Case cases[] = {
        {"a/Zb", "ab"}, {"end/", "end"}, {"/", ""}, {"a_b", "a b"}, {"//U", "/U"}, {"/U/", "_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QM_Misc::Unescape(c.text, QM_Misc::kServerLineEscape), c.unescaped);
    }
    // The general form with explicit tables, as the keyword arguments write them.
    EXPECT_EQ(QM_Misc::Escape("a_b/ c", "_/", "U/", '_'), "a/Ub//_c");
    // Characters and codes are matched by position, so both strings may be reordered together, as
    // here against the call before.
    EXPECT_EQ(QM_Misc::Unescape("a/Ub//_c", "/_", "/U", '_'), "a_b/ c");
}

TEST(FilterWordsTest, ReplacesWordsInAnyCaseAndKeepsTheRest) {
    struct Case {
        std::string text;
        std::string filtered;
    };
    // A masked word keeps its first and last letter, and the replacement is lower case whatever
    // the input was. In the last row the t kept from the first hit also starts the second, so the
    // search must not resume behind it.
    const Case cases[] = {
        {"", ""},
        {"Nice Game", "Nice Game"},
        {"DaMn it", "darn it"},
        {"damn damn DAMN", "darn darn darn"},
        {"Well SHIT.", "Well s**t."},
        {"what a bastard move", "what a b*****d move"},
        {"xfuckx", "xf**kx"},
        {"damnshit", "darns**t"},
        {"twatwat", "t**t**t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QM_Misc::FilterWords(c.text), c.filtered);
    }
}

TEST(FilterWordsTest, NoWordSurvivesAndFilteringEndsWhateverTheNeighbours) {
    const char* words[] = {"fuck", "shit", "cunt", "bitch", "bastard", "asshole",
                           "wanker", "twat", "whore", "slut", "bollock", "damn"};
    for (const char* w : words) {
        for (const char* v : words) {
            // Three shapes: joined, separated by a blank, and one word set inside pieces of
            // others. With "damn" for both, the third is "da" + "damn" + "amn". A replacement must
            // not form a new listed word with its neighbours, nor be found again without end.
            for (const std::string& text : {std::string(w) + v, std::string(w) + " " + v,
                                            std::string(w).substr(0, 2) + w + std::string(v).substr(1)}) {
                std::string out = QM_Misc::FilterWords(text);
                for (const char* u : words) {
                    EXPECT_EQ(out.find(u), std::string::npos) << text << " -> " << out;
                }
            }
        }
    }
}

TEST(ApplyEmoteTest, SenderLinesForEmotesWhispersAndPlainText) {
    struct Case {
        bool whisper;
        const char* text;
        bool complete;
        const char* prefix;
        const char* rest;
    };
    // After /e the action is free text: a blank is put in before it unless it begins with a blank
    // or an apostrophe. The other action letters have a fixed phrase, and text behind the letter
    // makes it an introduction, as in "Bob nods: " with " hi" left in `rest`. A whisper is not
    // searched for emotes.
    const Case cases[] = {
        {false, "/n", true, "Bob nods\r\n", "/n"},
        {false, "/n hi", false, "Bob nods: ", " hi"},
        {false, "/athere", false, "Bob blushes and stammers an apology: ", "there"},
        {false, "/z", true, "Bob snores\r\n", "/z"},
        {false, "/eyawns", true, "Bob yawns\r\n", "/eyawns"},
        {false, "/eby: hi", true, "Bob by: hi\r\n", "/eby: hi"},
        {false, "/e-x", true, "Bob -x\r\n", "/e-x"},
        {false, "/e's sword", true, "Bob's sword\r\n", "/e's sword"},
        {false, "/e waves", true, "Bob waves\r\n", "/e waves"},
        {false, "/e", true, "Bob\r\n", "/e"},
        {false, "//x", false, "Bob", "//x"},
        {false, "/q", false, "Bob: ", "/q"},
        {false, "/N", false, "Bob: ", "/N"},
        {false, "/", false, "Bob", "/"},
        {false, "hello", false, "Bob: ", "hello"},
        {false, "", false, "Bob: ", ""},
        {true, "/n", false, "Bob whispers: ", "/n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // All three outputs start with wrong values, so the call has to write each of them in
        // every case.
        bool complete = !c.complete;
        std::string prefix = "stale", rest = "stale";
        QM_Misc::ApplyEmote(c.whisper, "Bob", c.text, complete, prefix, rest);
        EXPECT_EQ(complete, c.complete);
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(ApplyEmoteTest, EveryTableLetterIsAnAction) {
    const std::string letters = "abcdfglmnpsxyz";
    for (char c = 'a'; c <= 'z'; ++c) {
        bool complete = false;
        std::string prefix, rest;
        QM_Misc::ApplyEmote(false, "S", std::string("/") + c, complete, prefix, rest);
        const bool action = letters.find(c) != std::string::npos || c == 'e';
        EXPECT_EQ(complete, action) << c;
    }
}

TEST(FontNameTest, DefaultsToArialUntilSet) {
    EXPECT_EQ(QM_Misc::GetFontName(), "Arial");
    QM_Misc::SetFontName("Liberation Sans");
    EXPECT_EQ(QM_Misc::GetFontName(), "Liberation Sans");
    // The name is shared by the whole process, so it is put back for the tests that run later.
    QM_Misc::SetFontName("Arial");
}

TEST(StreamFromBufferTest, CopiesInPiecesUntilTheEnd) {
    const char* text = "0123456789";
    QM_Misc::StreamCookie cookie{reinterpret_cast<const std::uint8_t*>(text), 0, 10};
    std::uint8_t buf[8];
    std::vector<long> pieces;
    std::string got;
    for (;;) {
        long copied = -1;
        // The return value is 0 at the end of the data too. A copied count of 0 is what tells the
        // reader to stop.
        ASSERT_EQ(QM_Misc::StreamFromBuffer(&cookie, buf, 4, &copied), 0);
        pieces.push_back(copied);
        if (copied == 0) break;
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(copied));
    }
    EXPECT_EQ(pieces, (std::vector<long>{4, 4, 2, 0}));
    EXPECT_EQ(got, "0123456789");
    long copied = -1;
    QM_Misc::StreamFromBuffer(&cookie, buf, 4, &copied);
    EXPECT_EQ(copied, 0);
    // The position, 20, lies behind the size, 10, so nothing may be copied.
    QM_Misc::StreamCookie bad{reinterpret_cast<const std::uint8_t*>(text), 20, 10};
    QM_Misc::StreamFromBuffer(&bad, buf, 4, &copied);
    EXPECT_EQ(copied, 0);
    QM_Misc::StreamFromBuffer(&cookie, buf, -3, &copied);
    EXPECT_EQ(copied, 0);
}

}  // namespace
