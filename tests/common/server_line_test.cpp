// Server lines: prefixes, numerics and commands, game lines and notices.
#include "common/server_line.h"

#include <gtest/gtest.h>

#include "common/cipher.h"
#include "tests/support/cipher_vectors.h"

namespace {

TEST(LobbyLoginLines, Prefixes) {
    struct Case {
        std::string text;
        int kind;
        // A prefix starts with a colon, after optional blanks. An exclamation mark makes it a
        // user: the nick stands before it, and the rest splits at the @ into user and host. With
        // no @, as for bob, the rest is taken as the host and the user stays empty. Without an
        // exclamation mark the whole text is a server's host.
        std::string nick, user, host;
    } cases[] = {
        {":alice!al@example.org", CLinePrefix::kUser, "alice", "al", "example.org"},
        {":bob!somewhere", CLinePrefix::kUser, "bob", "", "somewhere"},
        {":irc.orvalis", CLinePrefix::kServer, "", "", "irc.orvalis"},
        {"  :irc.orvalis  ", CLinePrefix::kServer, "", "", "irc.orvalis"},
        {"PING", CLinePrefix::kNone, "", "", ""},
        {"", CLinePrefix::kNone, "", "", ""},
    };
    for (const Case& c : cases) {
        const CLinePrefix p(c.text);
        EXPECT_EQ(p.kind, c.kind) << c.text;
        EXPECT_EQ(p.nick, c.nick) << c.text;
        EXPECT_EQ(p.user, c.user) << c.text;
        EXPECT_EQ(p.host, c.host) << c.text;
    }
}

TEST(LobbyLoginLines, ServerLines) {
    struct Case {
        std::string line;
        int kind;
        std::string command, target, params, sender;
        // The target is split off only for lines from a server, as with "*" in the 433 row; for a
        // user's line the channel stays at the front of the params. A line without a prefix is
        // invalid but still reports IsFromUser as true, so callers must test IsValid first.
        bool valid, fromUser;
    } cases[] = {
        {":orvalis 433 * alice :Nickname is already in use\r\n", CLinePrefix::kServer, "433", "*",
         "alice :Nickname is already in use", "", true, false},
        {":orvalis 001 alice :Welcome\n", CLinePrefix::kServer, "001", "alice", ":Welcome", "", true, false},
        {":bob!b@h PRIVMSG #g12 :G_4_0__a_\n", CLinePrefix::kUser, "PRIVMSG", "", "#g12 :G_4_0__a_", "bob", true, true},
        {":bob!b@h  PRIVMSG\t#lobby   :two  blanks  inside   \n", CLinePrefix::kUser, "PRIVMSG", "",
         "#lobby   :two  blanks  inside", "bob", true, true},
        {"PING :12\n", CLinePrefix::kNone, "", "", "", "", false, true},
        {"    \n", CLinePrefix::kNone, "", "", "", "", false, true},
    };
    for (const Case& c : cases) {
        const CServerLine l(c.line);
        EXPECT_EQ(l.GetPrefix().kind, c.kind) << c.line;
        EXPECT_EQ(l.GetCommand(), c.command) << c.line;
        EXPECT_EQ(l.GetTarget(), c.target) << c.line;
        // Blanks and the line end are trimmed at the end of the params, while runs of blanks
        // inside them are kept, because they belong to the message.
        EXPECT_EQ(l.GetParams().GetText(), c.params) << c.line;
        EXPECT_EQ(l.GetSenderNick(), c.sender) << c.line;
        EXPECT_EQ(l.IsValid(), c.valid) << c.line;
        EXPECT_EQ(l.IsFromUser(), c.fromUser) << c.line;
    }
}

TEST(LobbyLoginLines, GameLines) {
    const std::string key = cipher_vectors::kSessionKey;
    struct Case {
        std::string line;
        bool withKey;
        bool valid;
        // The text after the colon splits at its first underscore into tag and body, and one
        // closing underscore is dropped: "G_20_0__a_b_c_" gives "G" and "20_0__a_b_c". The line
        // must come from a user and carry a game command; a server's line or a NOTICE is invalid
        // and leaves the fields empty.
        std::string channel, tag, body;
    } cases[] = {
        {":bob!b@h PRIVMSG #g7 :G_20_0__a_b_c_\n", false, true, "#g7", "G", "20_0__a_b_c"},
        {":bob!b@h PRIVMSG #g7 :G_\n", false, true, "#g7", "G", ""},
        {":orvalis PRIVMSG #g7 :G_20_0__a_\n", false, false, "", "", ""},
        {":bob!b@h NOTICE #g7 :G_20_0__a_\n", false, false, "", "", ""},
        {":bob!b@h GMSG #g7 :G_4\n", false, true, "#g7", "G", "4"},  // no key: read as PRIVMSG
    };
    for (const Case& c : cases) {
        const CGameLine l(c.line, c.withKey ? &key : nullptr);
        EXPECT_EQ(l.IsValid(), c.valid) << c.line;
        EXPECT_EQ(l.GetChannel(), c.channel) << c.line;
        EXPECT_EQ(l.GetTag(), c.tag) << c.line;
        EXPECT_EQ(l.GetBody().GetText(), c.body) << c.line;
    }
}

// What a relaying server makes of a built line: the sender's prefix in front.
std::string Relayed(const std::string& built) { return ":bob!bob@host " + built + "\n"; }

TEST(LobbyLoginLines, BuiltGameLinesComeBackAndEncipheredTrailingBlanksSurvive) {
    const std::string key = cipher_vectors::kSessionKey;
    // A null key gives a readable PRIVMSG. With a key, the tag and body are enciphered together
    // and the command becomes GMSG, so the reader needs the same key to find the tag.
    const std::string plain = BuildGameLine("#g3", "G", "20_1__tok_", nullptr);
    EXPECT_EQ(plain, "PRIVMSG #g3 :G_20_1__tok_");
    const CGameLine plainBack(Relayed(plain), nullptr);
    EXPECT_EQ(plainBack.GetTag(), "G");
    EXPECT_EQ(plainBack.GetBody().GetText(), "20_1__tok");

    const std::string enciphered = BuildGameLine("#g3", "G", "20_1__tok_", &key);
    ASSERT_EQ(enciphered.rfind("GMSG #g3 :", 0), 0u);
    const CGameLine back(Relayed(enciphered), &key);
    EXPECT_EQ(back.GetTag(), "G");
    EXPECT_EQ(back.GetBody().GetText(), "20_1__tok");

    // Text whose cipher ends in two blanks: the last characters must not be lost. Find
    // the plain characters that encipher to blanks at the last two positions.
    std::string body = "20_1__abcdefgh";
    const std::string joined = "G_" + body;
    // "G_" and the 14 characters of body make 16, so n is 18 and the two characters to be found
    // sit at positions 16 and 17.
    const std::size_t n = joined.size() + 2;
    std::string text = "G_" + body + "xx";
    for (std::size_t i = n - 2; i < n; ++i) {
        // Deciphering a string of blanks gives, at position i, the plain character that enciphers
        // to a blank there. This relies on the cipher treating each position independently of its
        // neighbours.
        std::string blank(n, ' ');
        DecipherText(key, blank, 0);
        text[i] = blank[i];
    }
    // BuildGameLine puts the tag and underscore in front itself, so they are removed here.
    body = text.substr(2);
    std::string check = "G_" + body;
    EncipherText(key, check, 0);
    // Confirms the construction before it is used; without two real blanks at the end, the check
    // below would prove nothing. A plain server line trims trailing blanks, so a game line has to
    // keep them for deciphering.
    ASSERT_EQ(check.substr(check.size() - 2), "  ");
    const CGameLine blanks(Relayed(BuildGameLine("#g3", "G", body, &key)), &key);
    EXPECT_EQ(blanks.GetBody().GetText(), body);
}

TEST(LobbyLoginLines, Notices) {
    struct Case {
        std::string line;
        bool valid;
        std::string target, text;
        int kind;
    } cases[] = {
        {":qorxCentral!q@h NOTICE alice :Server_going_down**2\n", true, "alice", "Server going down", 2},
        {":qorxCentral!q@h NOTICE alice :plain_text\n", true, "alice", "plain text", 0},
        {":qorxCentral!q@h NOTICE alice :a/Ub//c/Rd/Ne*7\n", true, "alice", "a_b/c\rd\ne", 7},
        {":orvalis NOTICE alice :from_server*2\n", false, "", "", 0},
        {":qorxCentral!q@h PRIVMSG alice :not_a_notice*2\n", false, "", "", 0},
    };
    for (const Case& c : cases) {
        const CNoticeLine l(c.line);
        EXPECT_EQ(l.IsValid(), c.valid) << c.line;
        EXPECT_EQ(l.GetNoticeTarget(), c.target) << c.line;
        EXPECT_EQ(l.GetText(), c.text) << c.line;
        EXPECT_EQ(l.GetKind(), c.kind) << c.line;
    }
}

}  // namespace
