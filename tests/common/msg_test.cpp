/*
 * Checks how text is escaped into tokens, how a socket event turns itself into a token or archive
 * bytes and back, and how the dispatcher routes messages to agents by type. The dispatcher tests
 * use a dispatcher without a transport and agents that append their names to one shared list, so
 * an expected list states both who was called and in what order. An agent's action runs inside a
 * delivery, which lets a test change the registry in the middle of a dispatch. The last test works
 * on the dispatcher shared by the whole process and leaves neither it nor its factory behind.
 */
#include "common/msg.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/log.h"

namespace {

TEST(EscapeTokenTest, EscapesEverySpecialCharacter) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // A space becomes a plus, so a real plus needs a pair of its own, and the slash that starts
    // pairs is doubled. Thus "a b:c" becomes "a+b/Cc". Control characters and a zero byte pass
    // unchanged; the explicit length of 3 keeps the zero byte from ending the string.
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {" ", "+"},
        {"/", "//"},
        {"+", "/P"},
        {":", "/C"},
        {"*", "/X"},
        {"#", "/H"},
        {"_", "/U"},
        {"~", "/T"},
        {"@", "/A"},
        {" +", "+/P"},
        {"a b:c", "a+b/Cc"},
        {"/+:*#_~@", "///P/C/X/H/U/T/A"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\r\n\t", "\r\n\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EscapeToken(c.text), c.escaped);
        EXPECT_EQ(UnescapeToken(c.escaped), c.text);
    }
}

TEST(EscapeTokenTest, UnescapeDropsBrokenPairs) {
    struct Case {
        std::string text;
        std::string unescaped;
    };
    // A slash consumes the character after it whether or not the pair is known. In "///" the first
    // two give "/" and the third has no partner, so it is dropped.
    const Case cases[] = {
        {"+", " "},
        {"a/Zb", "ab"},       // a slash before a letter outside the table goes with it
        {"/p", ""},           // the table is case-sensitive
        {"abc/", "abc"},      // a trailing slash is dropped
        {"/", ""},
        {"///", "/"},
        {"a/ b", "ab"},
        {std::string("/\0x", 3), "x"},
        {"/U/T/A/H/X/C/P//", "_~@#*:+/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UnescapeToken(c.text), c.unescaped);
    }
}

TEST(EscapeTokenTest, RandomTextsRoundTripAndEscapedTextIsTokenSafe) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 gen(1234);
    // The length 17 counts the bytes of the literal exactly; the zero byte is appended separately.
    const std::string alphabet = std::string("/+:*#_~@ aZ9\r\n\t\x01\xff", 17) + std::string(1, '\0');
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        int len = static_cast<int>(gen() % 40);
        for (int k = 0; k < len; ++k) {
            // About a third of the characters are arbitrary bytes; the rest come from the
            // alphabet, so special characters turn up often.
            text.push_back(gen() % 3 == 0 ? static_cast<char>(gen() % 256) : alphabet[gen() % alphabet.size()]);
        }
        std::string escaped = EscapeToken(text);
        ASSERT_EQ(UnescapeToken(escaped), text);
        // Slash and plus are missing from this set because escaped text uses them itself.
        ASSERT_EQ(escaped.find_first_of(" _:*#~@"), std::string::npos) << escaped;
        for (size_t p = 0; p < escaped.size(); ++p) {
            if (escaped[p] != '/') continue;
            ASSERT_LT(p + 1, escaped.size());
            ASSERT_NE(std::string("/PCXHUTA").find(escaped[p + 1]), std::string::npos);
            // Steps over the second half of the pair, so that "//" is not taken for two pair
            // starts.
            ++p;
        }
    }
}

TEST(TokenListTest, ReadsFromTheHeadAndGivesEmptyTextWhenExhausted) {
    CTokenList list(CTokenList::kWrite, 80);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetMsgType(), -1);
    EXPECT_EQ(list.GetTokensExpected(), 0);
    EXPECT_EQ(list.GetMaxLineLength(), 80);
    list.AddToken("one");
    // An empty token is a real entry and counts towards the 3. NextToken therefore returns "" both
    // for it and for an exhausted list, and IsEmpty is what tells the two apart.
    list.AddToken("");
    list.AddToken("three");
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.PeekToken(), "one");
    EXPECT_EQ(list.NextToken(), "one");
    EXPECT_EQ(list.NextToken(), "");
    EXPECT_EQ(list.NextToken(), "three");
    EXPECT_TRUE(list.IsEmpty());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.NextToken(), "");
    EXPECT_EQ(list.PeekToken(), "");
}

TEST(TokenListTest, TokenToIntAcceptsOnlyWholeDecimalNumbers) {
    struct Case {
        const char* token;
        bool ok;
        int value;
    };
    // The two limits of int are accepted and 2147483648, one past the upper limit, is not. A
    // leading plus or space is refused too, although strtol would take both.
    const Case cases[] = {
        {"0", true, 0},          {"42", true, 42},      {"-7", true, -7},
        {"2147483647", true, INT_MAX}, {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0}, {"", false, 0},        {"+5", false, 0},
        {"5x", false, 0},         {" 5", false, 0},      {"1*2", false, 0},
        {"-", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        // No case uses 99 as a value, so finding it afterwards shows that a refused token leaves
        // the output untouched.
        int value = 99;
        EXPECT_EQ(TokenToInt(c.token, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 99);
    }
}

TEST(SocksMsgTest, WritesAndReadsItsOneToken) {
    struct Case {
        int kind;
        std::string nick;
        std::string token;
        std::string nickBack;
    };
    // Kinds 2 and 3 write the kind, a star and the escaped nick; kinds 0 and 1 write the number
    // alone and lose the nick. A star inside the nick becomes "/X", so "x*y_z" gives "3*x/Xy/Uz"
    // with a single bare star as separator.
    const Case cases[] = {
        {0, "ignored", "0", ""},
        {1, "ignored", "1", ""},
        {2, "a b", "2*a+b", "a b"},
        {3, "x*y_z", "3*x/Xy/Uz", "x*y_z"},
        {2, "", "2*", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        CSocksMsg out(c.kind, c.nick);
        EXPECT_EQ(out.GetType(), MsgType::Socks);
        CTokenList list(CTokenList::kWrite, 0);
        out.Tokens(&list);
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.PeekToken(), c.token);
        // Tokens serves both directions and the list's mode picks which, so the list just written
        // can be read back.
        list.SetMode(CTokenList::kRead);
        CSocksMsg in;
        in.Tokens(&list);
        EXPECT_EQ(in.m_kind, c.kind);
        EXPECT_EQ(in.m_nick, c.nickBack);
        EXPECT_TRUE(list.IsEmpty());
    }
}

TEST(SocksMsgTest, BadTokensReadAsNoEvent) {
    // These cover an empty token, kinds outside 0 to 3, a kind that is not a number, a missing
    // star and a number too large for an int.
    const char* tokens[] = {"", "4*bob", "-1", "x*bob", "2bob", "99999999999*a"};
    for (const char* token : tokens) {
        SCOPED_TRACE(token);
        CTokenList list(CTokenList::kRead, 0);
        list.AddToken(token);
        // Starting with a valid kind and a nick shows that a bad token resets both instead of
        // leaving old values behind.
        CSocksMsg msg(2, "stale");
        msg.Tokens(&list);
        EXPECT_EQ(msg.m_kind, CSocksMsg::kNone);
        EXPECT_EQ(msg.m_nick, "");
    }
    // Kind 1 carries no nick even when one is sent.
    CTokenList list(CTokenList::kRead, 0);
    list.AddToken("1*bob");
    CSocksMsg msg;
    msg.Tokens(&list);
    EXPECT_EQ(msg.m_kind, 1);
    EXPECT_EQ(msg.m_nick, "");
}

TEST(SocksMsgTest, ArchiveHoldsTheKindAsOne32BitInteger) {
    CSocksMsg out(CSocksMsg::kLeft, "bob");
    orv::Archive store = orv::Archive::ForStoring();
    out.Serialize(store);
    // The integer is stored low byte first and the nick is not stored at all.
    EXPECT_EQ(store.Bytes(), std::string("\x03\x00\x00\x00", 4));
    struct Case {
        std::string bytes;
        int kind;
    };
    const Case cases[] = {
        {store.Bytes(), CSocksMsg::kLeft},
        {std::string("\x01\x00\x00\x00", 4), CSocksMsg::kClosing},
        {std::string("\x07\x00\x00\x00", 4), CSocksMsg::kNone},
        {std::string("\xff\xff\xff\xff", 4), CSocksMsg::kNone},
    };
    for (const Case& c : cases) {
        orv::Archive load = orv::Archive::ForLoading(c.bytes);
        // Starts from a kind that no case expects, so the result must come from the loaded bytes.
        // Unknown values such as 7 and -1 load as kNone, yet their four bytes are still consumed.
        CSocksMsg in(CSocksMsg::kJoined, "");
        in.Serialize(load);
        EXPECT_EQ(in.m_kind, c.kind);
        EXPECT_EQ(load.Remaining(), 0u);
    }
}

TEST(DispatcherExceptionTest, AppendsTheCauseCutTo1024Characters) {
    DispatcherException plain("Bad dispatcher type", 3);
    EXPECT_EQ(plain.GetText(), "Bad dispatcher type");
    EXPECT_EQ(plain.GetCode(), 3);
    std::runtime_error cause(std::string(2000, 'c'));
    DispatcherException withCause("Send failed", 1, &cause);
    // The limit applies to the cause alone: the message and the ": " come on top of the 1024
    // characters.
    EXPECT_EQ(withCause.GetText(), "Send failed: " + std::string(1024, 'c'));
    EXPECT_STREQ(withCause.what(), withCause.GetText().c_str());
}

// A dispatcher without a transport: Send only delivers locally.
class LocalDispatcher : public CDispatcher {
public:
    void ConnectDirect(const std::string&, int) override { throw DispatcherException("Bad dispatcher type", 3); }
    void ListenDirect(const std::string&, int) override { throw DispatcherException("Bad dispatcher type", 3); }
    bool Connect(const std::string&, int, const std::string&, const std::string&, const std::string&,
                 const std::string&) override {
        return false;
    }
    bool JoinChannel() override { return false; }
    void Close() override {}
    std::string GetLocalAddress() override { return {}; }
    bool IsConnected() override { return false; }
    void Send(CMsg* msg, bool noLocalDispatch) override {
        // The source -1 sets a message sent from here apart from those that the tests dispatch
        // with source 0.
        if (!noLocalDispatch) DispatchMsg(msg, -1);
    }
};

class TypedMsg : public CMsg {
public:
    explicit TypedMsg(int type) : m_type(type) {}
    int GetType() const override { return m_type; }
    int m_type;
};

// Records each delivery as its name and runs an optional action inside OnMessage.
class RecordingAgent : public CMsgAgent {
public:
    // The log belongs to the caller and must outlive the agent. Agents that share one log show
    // their relative order in it.
    RecordingAgent(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void OnMessage(CMsg* msg, int source) override {
        m_log->push_back(m_name);
        lastSource = source;
        // Set before the action runs, because an action may look at it to decide what to do.
        lastType = msg->GetType();
        if (action) {
            // The action may delete this agent and the member function object with it. Running a
            // copy keeps the closure alive until it returns, and nothing after the call touches
            // the object.
            auto run = action;
            run();
        }
    }
    // The new message belongs to whoever asked for it; the tests put it in a unique_ptr.
    CMsg* CreateMsg(int type) override {
        m_log->push_back("create " + m_name);
        return new TypedMsg(type);
    }
    std::function<void()> action;
    int lastSource = 0;
    int lastType = 0;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class DispatcherTest : public ::testing::Test {
public:
    // The members are public because the lambdas in the case tables reach them through a
    // DispatcherTest reference, which protected access from a derived test would not allow.
    std::vector<std::string> calls;
    LocalDispatcher d;
    RecordingAgent a{"A", &calls}, b{"B", &calls}, c{"C", &calls}, extra{"D", &calls};

    void Deliver(int type, int source = 0) {
        // The message lives on the stack, so dispatching must not take ownership of it.
        TypedMsg msg(type);
        d.DispatchMsg(&msg, source);
    }
};

TEST_F(DispatcherTest, DeliversInOrderOfFirstRegistrationToMatchingTypesOnly) {
    d.RegisterAgent(&b, 20);
    d.RegisterAgent(&a, 20);
    d.RegisterAgent(&c, 21);
    d.RegisterAgent(&b, 20);  // no effect
    // C already receives type 21; this adds it to type 20 behind B and A. The repeated
    // registration of B neither moves it nor makes it receive twice.
    d.RegisterAgent(&c, 20);
    Deliver(20, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(a.lastSource, 0);
    calls.clear();
    TypedMsg own(21);
    d.Send(&own, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"C"}));
    EXPECT_EQ(c.lastSource, -1);
    calls.clear();
    d.Send(&own, true);
    Deliver(99);
    EXPECT_TRUE(calls.empty());
}

TEST_F(DispatcherTest, OnlyTheFirstAgentOfATypeCreatesItsMessages) {
    EXPECT_EQ(d.CreateMsg(20), nullptr);  // no registry
    d.RegisterAgent(&a, 21);
    d.RegisterAgent(&b, 20);
    d.RegisterAgent(&c, 20);
    // A registered first but for type 21, so B is the first agent of type 20 and C is not asked.
    std::unique_ptr<CMsg> msg(d.CreateMsg(20));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->GetType(), 20);
    EXPECT_EQ(calls, (std::vector<std::string>{"create B"}));
    EXPECT_EQ(d.CreateMsg(30), nullptr);
    // Socket events are made without asking an agent, registry or not.
    std::unique_ptr<CMsg> socks(d.CreateMsg(MsgType::Socks));
    ASSERT_NE(dynamic_cast<CSocksMsg*>(socks.get()), nullptr);
    LocalDispatcher empty;
    std::unique_ptr<CMsg> socks2(empty.CreateMsg(MsgType::Socks));
    EXPECT_NE(socks2, nullptr);
    // Still the single "create B": neither the unknown type 30 nor the socket events asked an
    // agent.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(DispatcherTest, UnregisteringAPairThatIsNotThereIsLogged) {
    ::setenv("ORVALIS_DEBUG_OUTPUT", "1", 1);
    EXPECT_FALSE(d.UnregisterAgent(&a, 20));
    d.RegisterAgent(&a, 20);
    EXPECT_FALSE(d.UnregisterAgent(&a, 21));
    EXPECT_FALSE(d.UnregisterAgent(&b, 20));
    ::testing::internal::CaptureStderr();
    // SetAgent with false unregisters and logs a failure, where UnregisterAgent just returns
    // false. The first call names a type A does not have, the second succeeds silently, and the
    // third finds the pair gone.
    d.SetAgent(&a, 21, false);
    d.SetAgent(&a, 20, false);
    d.SetAgent(&a, 20, false);
    // The last agent has left, so this dispatch reports a NULL registry.
    Deliver(20);
    TypedMsg* none = nullptr;
    // Brings a registry back, so that the next dispatch gets as far as the check for a NULL
    // message.
    d.RegisterAgent(&b, 20);
    d.DispatchMsg(none, 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("ORVALIS_DEBUG_OUTPUT");
    EXPECT_EQ(err,
              "****GLITCH: Failed to unregister agent for msg type 21\n"
              "****GLITCH: Failed to unregister agent for msg type 20\n"
              "****PECULIARITY: CDispatcher::DispatchMsg called with NULL registry\n"
              "****PECULIARITY: CDispatcher::DispatchMsg called with NULL CMsg\n");
    EXPECT_TRUE(calls.empty());
}

TEST_F(DispatcherTest, AgentsMayChangeTheRegistryDuringADispatch) {
    struct Case {
        const char* label;
        std::function<void(DispatcherTest&)> inB;  // what B does when it receives the message
        std::vector<std::string> first;            // deliveries of the dispatch that runs it
        std::vector<std::string> second;           // deliveries of the next dispatch
    };
    // A removal counts at once for agents not yet reached, while an addition waits for the next
    // dispatch. When B removes C and adds it again, C counts as new: the running dispatch gives A,
    // B and the next one A, B, C.
    const Case cases[] = {
        {"B removes itself", [](DispatcherTest& t) { t.d.UnregisterAgent(&t.b, 20); },
         {"A", "B", "C"}, {"A", "C"}},
        {"B removes a later agent", [](DispatcherTest& t) { t.d.UnregisterAgent(&t.c, 20); },
         {"A", "B"}, {"A", "B"}},
        {"B removes an earlier agent", [](DispatcherTest& t) { t.d.UnregisterAgent(&t.a, 20); },
         {"A", "B", "C"}, {"B", "C"}},
        {"B removes every agent",
         [](DispatcherTest& t) {
             t.d.UnregisterAgent(&t.a, 20);
             t.d.UnregisterAgent(&t.b, 20);
             t.d.UnregisterAgent(&t.c, 20);
         },
         {"A", "B"}, {}},
        {"B adds an agent", [](DispatcherTest& t) { t.d.RegisterAgent(&t.extra, 20); },
         {"A", "B", "C"}, {"A", "B", "C", "D"}},
        {"B removes and re-adds a later agent",
         [](DispatcherTest& t) {
             t.d.UnregisterAgent(&t.c, 20);
             t.d.RegisterAgent(&t.c, 20);
         },
         {"A", "B"}, {"A", "B", "C"}},
        {"B removes itself twice",
         [](DispatcherTest& t) {
             EXPECT_TRUE(t.d.UnregisterAgent(&t.b, 20));
             EXPECT_FALSE(t.d.UnregisterAgent(&t.b, 20));
         },
         {"A", "B", "C"}, {"A", "C"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.label);
        calls.clear();
        // Clears what the previous case left registered, including the extra agent; a pair that is
        // not there merely returns false.
        for (RecordingAgent* agent : {&a, &b, &c, &extra}) d.UnregisterAgent(agent, 20);
        d.RegisterAgent(&a, 20);
        d.RegisterAgent(&b, 20);
        d.RegisterAgent(&c, 20);
        // B also receives the second dispatch, which must show the effect of the change and not
        // repeat it.
        bool once = true;
        b.action = [&] {
            if (once) {
                once = false;
                cs.inB(*this);
            }
        };
        Deliver(20);
        EXPECT_EQ(calls, cs.first);
        calls.clear();
        Deliver(20);
        EXPECT_EQ(calls, cs.second);
        // The closure refers to locals of this iteration, so it must not outlive them.
        b.action = nullptr;
    }
}

TEST_F(DispatcherTest, AnAgentMayDeleteItselfAfterUnregistering) {
    auto* temporary = new RecordingAgent("T", &calls);
    d.RegisterAgent(&a, 20);
    d.RegisterAgent(temporary, 20);
    d.RegisterAgent(&c, 20);
    temporary->action = [&] {
        // Must come before the delete, or the dispatcher would keep a pointer to a dead agent. The
        // running dispatch then has to go on to C without touching T again.
        d.UnregisterAgent(temporary, 20);
        delete temporary;
    };
    Deliver(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "T", "C"}));
    calls.clear();
    Deliver(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "C"}));
}

TEST_F(DispatcherTest, NestedDispatchesSeeRemovalsOfEachOther) {
    d.RegisterAgent(&a, 20);
    d.RegisterAgent(&b, 20);
    d.RegisterAgent(&c, 20);
    d.RegisterAgent(&c, 21);
    // A sends a type-21 message; C, on receiving it, leaves type 20.
    bool once = true;
    a.action = [&] {
        if (once) {
            // Without this the second type 20 dispatch would send type 21 again and C would still
            // turn up in the list, since it stays registered for 21.
            once = false;
            Deliver(21);
        }
    };
    c.action = [&] {
        if (c.lastType == 21) d.UnregisterAgent(&c, 20);
    };
    // A is called and sends type 21, C receives that and leaves type 20, then the outer dispatch
    // goes on to B and must skip C. That gives A, C, B, with C there for the nested message only.
    Deliver(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "C", "B"}));
    calls.clear();
    Deliver(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
}

TEST(DispatcherLifetimeTest, MadeOnFirstUseByTheChosenFactoryAndDeletedOnce) {
    // Starts from a known state, as an earlier test may have left a dispatcher.
    DeleteDispatcher();
    SetDispatcherFactory({});
    EXPECT_EQ(GetDispatcher(), nullptr);
    int made = 0;
    SetDispatcherFactory([&made] {
        ++made;
        return std::make_unique<LocalDispatcher>();
    });
    CDispatcher* first = GetDispatcher();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetDispatcher(), first);
    EXPECT_EQ(made, 1);
    ::setenv("ORVALIS_DEBUG_OUTPUT", "1", 1);
    ::testing::internal::CaptureStderr();
    DeleteDispatcher();
    // With nothing left to delete this is silent, so the log line is expected once.
    DeleteDispatcher();
    std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("ORVALIS_DEBUG_OUTPUT");
    EXPECT_EQ(err, "Deleting CDispatcher\n");
    // Deleting the dispatcher keeps the factory, so the next request makes a second one.
    EXPECT_NE(GetDispatcher(), nullptr);
    EXPECT_EQ(made, 2);
    DeleteDispatcher();
    // The factory captures the local counter by reference and must not stay set after this test.
    SetDispatcherFactory({});
}

}  // namespace
