// The order messages as tokens: golden tables for each message read back, and a table of
// hostile tokens, each refused without a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/duel/order_agents.h"
#include "game/duel/orders.h"
#include "tests/game/cards/glitch_log.h"

namespace {

using Tokens = std::vector<std::string>;

// The arguments follow the packet's fields, not the order they travel in. Spell(155, 1, 2, 3, 1,
// 1000) is written as "-1*1*1*1000*2*3": after the leading -1 come position, kind, time, x and y.
// The card id is absent there because it goes into the message's id token.
CSpellPacket Spell(int id, int kind, int x, int y, int pos, int time) {
    CSpellPacket p;
    p.cardId = id;
    p.targetKind = kind;
    p.x = x;
    p.y = y;
    p.position = pos;
    p.time = time;
    return p;
}

TEST(OrderTokens, SpellMessagesGoldenAndReadBack) {
    struct Case {
        const char* name;
        std::vector<CSpellPacket> packets;
        Tokens tokens;
    };
    // The first token lists the card ids between tildes, repeats included, so "~155+7+155+~"
    // belongs to three packets. A "1" stands before each packet and a "0" ends the chain, which is
    // why the empty message still has "~~" and "0". The last token holds the two side words.
    const Case cases[] = {
        {"empty", {}, {"~~", "0", "1*0"}},
        {"one", {Spell(155, 1, 2, 3, 1, 1000)}, {"~155+~", "1", "-1*1*1*1000*2*3", "0", "1*0"}},
        {"three with a repeated card",
         {Spell(155, 16, 4, 5, -1, 7), Spell(7, 128, -1, -1, -1, 8), Spell(155, 8, 9, 9, -1, 9)},
         {"~155+7+155+~", "1", "-1*-1*16*7*4*5", "1", "-1*-1*128*8*-1*-1", "1", "-1*-1*8*9*9*9",
          "0", "1*0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSpellMsg msg;
        msg.m_packets = c.packets;
        msg.SetSideWord1(1);
        EXPECT_EQ(WriteTokens(msg), c.tokens);
        // The golden tokens are read here, not the writer's output, so a mistake made the same way
        // in writing and reading cannot cancel itself out.
        auto back = ReadOrderMsg(MsgType::Spell, c.tokens);
        auto* read = dynamic_cast<CSpellMsg*>(back.get());
        ASSERT_TRUE(read && read->IsValid());
        EXPECT_EQ(read->m_packets, c.packets);
        EXPECT_EQ(read->GetSideWord1(), 1);
        EXPECT_EQ(read->GetSideWord2(), 0);
    }
}

TEST(OrderTokens, MoveRecruitPackAndAckGoldenAndReadBack) {
    CMoveMsg moves;
    // A packet holds the starting square and then the destination, but the token puts the
    // destination first: {0, 5, 1, 5} goes from (0,5) to (1,5) and is written "1*5*0*5".
    moves.m_packets = {{0, 5, 1, 5}, {3, 3, 3, 4}};
    EXPECT_EQ(WriteTokens(moves), (Tokens{"1", "1*5*0*5", "1", "3*4*3*3", "0", "0*0"}));
    CFactoryMsg recruits;
    // The fields are x, y, nation, profession and owner; the token reorders them to profession,
    // nation, x, y, owner, so {3, 10, 32, 2, 1} becomes "2*32*3*10*1".
    recruits.m_packets = {{3, 10, 32, 2, 1}};
    EXPECT_EQ(WriteTokens(recruits), (Tokens{"1", "2*32*3*10*1", "0", "0*0"}));
    CMoveMsg none;
    EXPECT_EQ(WriteTokens(none), (Tokens{"0", "0*0"}));

    CGameMsgPack pack;
    pack.m_turn = 4;
    pack.m_checksum = -17;
    pack.m_spells = std::make_unique<CSpellMsg>();
    pack.m_moves = std::make_unique<CMoveMsg>(moves);
    pack.m_recruits = std::make_unique<CFactoryMsg>(recruits);
    // After the turn and the checksum each part has its own "1" flag followed by that part's
    // complete message, ending included. The empty spell message therefore takes four tokens: "1",
    // "~~", "0", "0*0".
    const Tokens packTokens{"4", "-17",     "1", "~~",  "0", "0*0", "1",           "1", "1*5*0*5",
                            "1", "3*4*3*3", "0", "0*0", "1", "1",   "2*32*3*10*1", "0", "0*0"};
    EXPECT_EQ(WriteTokens(pack), packTokens);
    auto back = ReadOrderMsg(MsgType::GamePack, packTokens);
    auto* read = dynamic_cast<CGameMsgPack*>(back.get());
    ASSERT_TRUE(read && read->IsValid());
    EXPECT_EQ(read->m_turn, 4);
    EXPECT_EQ(read->m_checksum, -17);
    ASSERT_TRUE(read->m_spells && read->m_moves && read->m_recruits);
    EXPECT_EQ(read->m_moves->m_packets, moves.m_packets);
    EXPECT_EQ(read->m_recruits->m_packets, recruits.m_packets);
    // A copy owns copies of the three messages.
    CGameMsgPack copy(*read);
    // The source is destroyed before the copy is looked at, so a copy that merely shared the parts
    // would be caught reading freed messages.
    back.reset();
    EXPECT_EQ(copy.m_moves->m_packets, moves.m_packets);

    CGameAckMsg ack;
    ack.m_turn = 9;
    EXPECT_EQ(WriteTokens(ack), (Tokens{"9"}));
}

// Every field of the three messages and the pack, corrupted: each is refused.
// Every packet written or read leaves its line in the log, with the fields as they travel.
TEST(OrderTokens, PacketsLogTheirStoringAndReadingLines) {
    const cards_test::GlitchLog log("order_packets", 6);
    CSpellMsg spells;
    spells.m_packets = {Spell(155, 16, 4, 5, -1, 7), Spell(7, 1, 2, 3, 1, 8)};
    auto spellsBack = ReadOrderMsg(MsgType::Spell, WriteTokens(spells));
    CMoveMsg moves;
    moves.m_packets = {{0, 5, 1, 5}};
    auto movesBack = ReadOrderMsg(MsgType::Move, WriteTokens(moves));
    CFactoryMsg recruits;
    recruits.m_packets = {{3, 10, 32, 2, 1}, {8, 9, 4, 1, 0}};
    auto recruitsBack = ReadOrderMsg(MsgType::Factory, WriteTokens(recruits));
    // The "next ptr" of a storing line is 1 while another packet follows and 0 on the last one,
    // which is why the spell and recruit messages have two packets. Reading lines carry no such
    // field.
    const std::vector<std::string> want = {
        "Storing CSpellPacket for spell 155 {target: 16 square(4,5) pos: -1 time: 7}; next ptr: 1",
        "Storing CSpellPacket for spell 7 {target: 1 square(2,3) pos: 1 time: 8}; next ptr: 0",
        "Reading CSpellPacket for spell 155 {target: 16 square(4,5) pos: -1 time: 7}",
        "Reading CSpellPacket for spell 7 {target: 1 square(2,3) pos: 1 time: 8}",
        "Storing CMovePacket : from (0,5) to (1,5); next ptr: 0",
        "Reading CMovePacket : from (0,5) to (1,5)",
        "Storing CFactoryPacket from factory at (3, 10): profession 2, nation 32, owned by challenger; next ptr: 1",
        "Storing CFactoryPacket from factory at (8, 9): profession 1, nation 4, owned by not-challenger; next ptr: 0",
        "Reading CFactoryPacket from factory at (3, 10): profession 2, nation 32, owned by challenger",
        "Reading CFactoryPacket from factory at (8, 9): profession 1, nation 4, owned by not-challenger",
    };
    // A count of exactly one fails both a missing line and a doubled one. The order of the lines
    // is not checked.
    for (const std::string& line : want) EXPECT_EQ(log.Lines(line).size(), 1u) << line;
}

TEST(OrderTokens, HostileTokensAreRefused) {
    struct Case {
        const char* name;
        int type;
        Tokens tokens;
    };
    // This chain has the shape of a good message: 100000 ids, as many linked packets and a proper
    // ending, 200003 tokens in all. Its length is what sets it apart, so a reader that recursed or
    // allocated per link without a limit would show up here.
    Tokens longChain{"~"};
    for (int i = 0; i < 100000; ++i) longChain[0] += "1+";
    longChain[0] += "~";
    for (int i = 0; i < 100000; ++i) {
        longChain.push_back("1");
        longChain.push_back("-1*-1*128*0*-1*-1");
    }
    longChain.push_back("0");
    longChain.push_back("0*0");
    // Several rows aim at different stages of reading. -2147483648 still fits a 32-bit int, so the
    // range check has to catch it, while 99999999999 does not fit and must fail as a number. "1e9"
    // begins with a digit, so a parser that stopped at the first bad character would take it for
    // 1.
    const Case cases[] = {
        {"fewer ids than packets", MsgType::Spell, {"~~", "1", "-1*-1*128*0*-1*-1", "0", "0*0"}},
        {"more ids than packets", MsgType::Spell, {"~1+2+~", "1", "-1*-1*128*0*-1*-1", "0", "0*0"}},
        {"id token unclosed", MsgType::Spell, {"~1+", "1", "-1*-1*128*0*-1*-1", "0", "0*0"}},
        {"id not a number", MsgType::Spell, {"~x+~", "1", "-1*-1*128*0*-1*-1", "0", "0*0"}},
        {"packet short", MsgType::Spell, {"~1+~", "1", "-1*-1*128*0*-1", "0", "0*0"}},
        {"packet long", MsgType::Spell, {"~1+~", "1", "-1*-1*128*0*-1*-1*5", "0", "0*0"}},
        {"square far off", MsgType::Spell, {"~1+~", "1", "-1*-1*16*0*-2147483648*3", "0", "0*0"}},
        {"square 12", MsgType::Spell, {"~1+~", "1", "-1*-1*16*0*12*3", "0", "0*0"}},
        {"position huge", MsgType::Spell, {"~1+~", "1", "-1*1000000*1*0*3*3", "0", "0*0"}},
        {"number overflows",
         MsgType::Spell,
         {"~1+~", "1", "-1*-1*128*99999999999*-1*-1", "0", "0*0"}},
        {"chain of 100000", MsgType::Spell, longChain},
        {"bad link", MsgType::Spell, {"~1+~", "1", "-1*-1*128*0*-1*-1", "2", "0*0"}},
        {"missing tokens", MsgType::Spell, {"~1+~", "1"}},
        {"side words bad", MsgType::Spell, {"~~", "0", "1"}},
        {"move off the grid", MsgType::Move, {"1", "1*5*0*-5", "0", "0*0"}},
        {"move field text", MsgType::Move, {"1", "1*5*a*5", "0", "0*0"}},
        {"recruit off the grid", MsgType::Factory, {"1", "1*32*30*10*1", "0", "0*0"}},
        {"recruit short", MsgType::Factory, {"1", "1*32*3*10", "0", "0*0"}},
        {"pack turn text", MsgType::GamePack, {"x", "0", "0", "0", "0"}},
        {"pack checksum empty", MsgType::GamePack, {"1", "", "0", "0", "0"}},
        {"pack part flag", MsgType::GamePack, {"1", "0", "2", "0", "0"}},
        {"pack bad spell part", MsgType::GamePack, {"1", "0", "1", "~1+~", "0", "0*0", "0", "0"}},
        {"ack text", MsgType::GameAck, {"1e9"}},
        {"ack empty", MsgType::GameAck, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto msg = ReadOrderMsg(c.type, c.tokens);
        // Bad tokens still give a message object; the refusal shows in IsValid, not in a null
        // pointer.
        ASSERT_TRUE(msg);
        // Starting from true makes a message that matches none of the three casts fail the test
        // instead of passing unnoticed.
        bool valid = true;
        if (auto* o = dynamic_cast<COrderMsg*>(msg.get())) valid = o->IsValid();
        if (auto* p = dynamic_cast<CGameMsgPack*>(msg.get())) valid = p->IsValid();
        if (auto* a = dynamic_cast<CGameAckMsg*>(msg.get())) valid = a->IsValid();
        EXPECT_FALSE(valid);
    }
}

// Game lines between the seats: a pack longer than a line goes out as several lines whose
// headers count the components left, and comes back whole, handed to the agents only when the
// queue is delivered; lines of types the opponent may not send are dropped.
TEST(GameLines, SplitReassembledAndDeliveredOutsideReassembly) {
    // The agent supplies an empty pack for the dispatcher to fill and keeps what arrives as
    // tokens, so the delivered message can be compared with the sent one without looking into its
    // parts.
    struct Recorder : CMsgAgent {
        std::vector<Tokens> got;
        CMsg* CreateMsg(int type) override {
            return type == MsgType::GamePack ? new CGameMsgPack : nullptr;
        }
        void OnMessage(CMsg* msg, int source) override {
            EXPECT_EQ(source, 0);
            got.push_back(WriteTokens(*msg));
        }
    } recorder;
    CGameMsgPack pack;
    pack.m_turn = 3;
    pack.m_spells = std::make_unique<CSpellMsg>();
    pack.m_moves = std::make_unique<CMoveMsg>();
    pack.m_recruits = std::make_unique<CFactoryMsg>();
    // Each move adds two tokens, a link and a packet, giving 132 tokens for the pack. The moves
    // alone come to 500 characters before separators, so the pack cannot fit one line of 520.
    for (int i = 0; i < 60; ++i) pack.m_moves->m_packets.push_back({i % 12, 5, i % 12, 6});
    const Tokens tokens = WriteTokens(pack);
    const std::vector<std::string> lines = CLocalDispatcher::FormatLines(pack);
    ASSERT_GE(lines.size(), 2u);
    // Nothing has gone out before the first line, so its count is that of the whole pack: the line
    // must begin with "G_20_132__".
    EXPECT_EQ(lines[0].rfind("G_20_" + std::to_string(tokens.size()) + "__", 0), 0u);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 520u);

    CLocalDispatcher dispatcher;
    dispatcher.RegisterAgent(&recorder, MsgType::GamePack);
    dispatcher.ReceiveLine("G_6_1__2*bob_");  // a socket event is never the opponent's
    for (const std::string& line : lines) dispatcher.ReceiveLine(line);
    // The last line has completed the pack by now, yet the agent must have seen nothing; the
    // message waits in the queue until DeliverQueued.
    EXPECT_TRUE(recorder.got.empty());
    EXPECT_EQ(dispatcher.QueuedCount(), 1u);
    EXPECT_TRUE(dispatcher.DeliverQueued());
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0], tokens);
    dispatcher.UnregisterAgent(&recorder, MsgType::GamePack);
}

}  // namespace
