/*
 * Takes one player from the lobby login into a duel and reports progress as text lines through
 * `out`. Impl is the view that the lobby connection calls back, and Host is what the chat agent
 * and the dispatcher call; both keep their state in Impl. Begin logs in, then the caller repeats
 * Step, which waits for events, runs the posted tasks, joins the realm, sends challenges and fires
 * the launch timeout. StartNetworkGame connects the dispatcher and enters the game channel, after
 * which Host::StartGame hands the agreed seed to `start`.
 */
#include "server_seat.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <optional>
#include <set>

#include "common/msg.h"
#include "game/lobby/chat_agent.h"
#include "game/lobby/game_dispatcher.h"
#include "game/lobby/lobby_connection.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"

namespace {

std::string Lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 127 can have.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A verdict of the service: its type is all the seat reports.
class VerdictMsg : public CMsg {
public:
    explicit VerdictMsg(int type) : m_type(type) {}
    int GetType() const override { return m_type; }
    void Tokens(CTokenList* list) override {
        // A verdict's arguments are dropped on reading, and nothing is added on writing.
        if (!list->IsWriting()) list->RemoveAll();
    }

private:
    int m_type;
};

}  // namespace

struct CServerSeat::Impl : CLobbyView {
    static constexpr int kVerdicts[] = {MsgType::Inconsistent, MsgType::LostConnection, MsgType::CardNotOwned};
    // A challenge that ends without a duel (the opponent was still connecting, busy, or let
    // it time out) is asked again after a moment, as a player would; so many times at most.
    static constexpr int kChallengeAgainMs = 1000;
    static constexpr int kMaxChallenges = 20;

    Impl(ServerSeatOptions o, Start s, Out sink);
    ~Impl() override;

    void Told(const std::string& text) { out("TOLD " + text); }

    // ---- the lobby screen ----
    void Redraw() override {}
    void ShowMessage(const std::string& text, const std::string&) override { out("LOBBY " + text); }
    void OnChallengeReceived() override {
        // The answer is posted, not given inside the lobby's callback. The state is tested again
        // when the task runs, since the question may be over by then.
        Post([this] {
            if (lobby && lobby->GetState() == CLobbyConnection::kAnswering) lobby->Respond(true);
        });
    }
    void CloseChallengeQuestion() override {}
    void SetWaitCursor(bool) override {}
    void SetLaunchTimer(int) override {}
    void KillLaunchTimer() override {}
    void PlayBell() override {}
    void BringToTop() override {}
    void CloseMainWindow() override { Told("the lobby closed the program"); }
    // Back to the login or contents screen: the lobby gave up on the duel (its box said why).
    void SwitchToScreen(int screen) override {
        if (screen != 4) Told("the lobby went back to screen " + std::to_string(screen));
    }
    void Post(std::function<void()> task) override { posted.push_back(std::move(task)); }
    bool IsWhisperMode() const override { return false; }
    std::string GetSelectedUser() const override { return {}; }
    bool IsMuted(const std::string&) const override { return false; }
    void ShowRealms(const std::vector<RealmEntry>& list, int selected) override {
        // An index outside the list, such as -1, leaves `realm` as it was; while it is empty, Step
        // joins nothing.
        if (selected >= 0 && selected < static_cast<int>(list.size())) realm = list[static_cast<std::size_t>(selected)].name;
    }
    void ClearUsers() override { users.clear(); }
    // Names are kept in lower case here, in RemoveUser and in Step's lookup, so a difference in
    // case cannot hide the opponent.
    void AddUser(const CRealmUser& user) override { users.insert(Lower(user.name)); }
    void RemoveUser(const std::string& nick) override { users.erase(Lower(nick)); }
    void AddChat(const std::string&, const std::string&, bool, int) override {}
    CRealmUser* GetLocalUser() override { return &local; }
    std::string GetPassword() override { return options.password; }
    bool SetupNetworkGame(const std::string& opponent, int edge, const std::string& channel, int, const std::string& host,
                          int port) override {
        // Stored before the opponent is compared, because a filled `setup` also tells Step to stop
        // challenging.
        setup = Setup{opponent, edge, channel, host, port};
        return Lower(opponent) == Lower(options.opponent);
    }
    bool StartNetworkGame() override {
        if (!setup) return false;
        dispatcher.SetOpponent(setup->opponent);
        if (!dispatcher.Connect(setup->host, setup->port, options.name, options.password, setup->channel, "")) return false;
        // The agent works on the dispatcher and on Host, so it is made after the connection
        // stands, and the destructor drops it before either of them.
        chat = std::make_unique<CMageChatAgent>(dispatcher, *host);
        chat->BeginPeep(options.name, options.house);
        return chat->JoinGameChannel();
    }

    struct Setup {
        std::string opponent;
        // 1 puts this player in the first seat, see Host::LocalIsFirstSeat.
        int edge;
        std::string channel;
        std::string host;
        int port;
    };

    ServerSeatOptions options;
    Start start;
    Out out;
    CRealmUser local;
    std::unique_ptr<CLobbyConnection> lobby;
    QM_IRC_Dispatcher dispatcher;
    std::unique_ptr<Host> host;
    std::unique_ptr<CMageChatAgent> chat;
    std::deque<std::function<void()>> posted;
    std::string realm;
    bool realmJoined = false;
    // True from a challenge that was sent until Step finds the lobby idle again.
    bool challenged = false;
    int challenges = 0;
    std::int64_t challengeAt = 0;
    std::set<std::string> users;
    std::optional<Setup> setup;
    // Clock time in milliseconds at which the launch timeout is due; empty when no timer runs.
    std::optional<std::int64_t> launchBy;
    bool gameOver = false;
};

// The duel window, as the chat agent sees it, and the agent of the service's verdicts.
struct CServerSeat::Host : CChatAgentHost, CMsgAgent {
    explicit Host(Impl& owner) : o(owner) {}
    bool LocalIsFirstSeat() const override { return o.setup && o.setup->edge == 1; }
    std::string OwnName() const override { return o.options.name; }
    std::string OpponentName() const override { return o.setup ? o.setup->opponent : std::string(); }
    std::string ChannelName() const override { return o.setup ? o.setup->channel : std::string(); }
    int DeckHouse() const override { return o.options.house; }
    bool DeckIsEmpty() const override { return false; }
    void LoadHousePictures(int, int) override {}
    void StartGame(std::int32_t seed) override {
        if (!o.start(seed, o.dispatcher)) {
            o.Told("the duel could not start");
            return;
        }
        o.out("STARTED " + std::to_string(seed));
    }
    void ReturnToLobby() override { o.Told("back to the lobby"); }
    void CloseProgram() override { o.Told("the program closed"); }
    void ShowBox(const std::string& text) override { o.Told(text); }
    void EndWaitCursor() override {}
    bool WindowExists() const override { return true; }
    bool IsGameOver() const override { return o.gameOver; }
    void SetGameOver() override { o.gameOver = true; }
    // No timer event exists: the deadline is noted and Step compares it with the clock, so the
    // timeout comes no earlier than the next Step after it. A second call replaces the first
    // deadline.
    void SetLaunchTimer(int ms) override { o.launchBy = plat::nowMs() + ms; }
    void KillLaunchTimer() override { o.launchBy.reset(); }
    void AddChatPiece(const std::string&, bool, Colour) override {}
    void PlayChatSound(bool) override {}

    // ---- the service's verdicts ----
    CMsg* CreateMsg(int type) override { return new VerdictMsg(type); }
    void OnMessage(CMsg* msg, int source) override {
        // Messages of the verdict types from a source other than 0 are ignored.
        if (source != 0 || !msg) return;
        o.out("VERDICT " + std::to_string(msg->GetType()));
    }

    Impl& o;
};

CServerSeat::Impl::Impl(ServerSeatOptions o, Start s, Out sink)
    : options(std::move(o)), start(std::move(s)), out(std::move(sink)) {
    // Reads the member `options`, as the parameter `o` has already been moved from.
    local = CRealmUser(options.name);
    host = std::make_unique<Host>(*this);
    for (int type : kVerdicts) dispatcher.RegisterAgent(host.get(), type);
}

CServerSeat::Impl::~Impl() {
    // The order counts: the chat agent goes while the dispatcher and Host still exist, Host is
    // unregistered before it dies, and the lobby is deleted while the members its callbacks touch
    // are still there.
    chat.reset();
    for (int type : kVerdicts) dispatcher.UnregisterAgent(host.get(), type);
    dispatcher.Close();
    lobby.reset();
}

CServerSeat::CServerSeat(ServerSeatOptions options, Start start, Out out)
    : m(std::make_unique<Impl>(std::move(options), std::move(start), std::move(out))) {}

CServerSeat::~CServerSeat() = default;

bool CServerSeat::Begin(std::string& error) {
    m->lobby = std::make_unique<CLobbyConnection>(m.get());
    int result = 0;
    if (!m->lobby->ConnectTo({m->options.host, m->options.port}, 20, result)) {
        error = "the lobby login failed (" + std::to_string(result) + ")";
        return false;
    }
    return true;
}

void CServerSeat::Step(int ms) {
    // Returns as soon as a task is posted, or after `ms` milliseconds without one.
    plat::pumpUntil([this] { return !m->posted.empty(); }, ms);
    while (!m->posted.empty()) {
        // The task leaves the queue before it runs, so it may post further tasks; the loop runs
        // those in the same Step.
        auto task = std::move(m->posted.front());
        m->posted.pop_front();
        task();
    }
    CLobbyConnection* lobby = m->lobby.get();
    if (lobby && !m->realmJoined && !m->realm.empty()) {
        m->realmJoined = true;
        lobby->JoinRealmNamed(m->realm);
    }
    // The challenger asks once the opponent is in the realm, and again while its challenges
    // end without a duel.
    if (lobby && m->options.seat == 1 && !m->setup && lobby->GetState() == CLobbyConnection::kIdle &&
        m->users.count(Lower(m->options.opponent))) {
        const std::int64_t now = plat::nowMs();
        // Idle with `challenged` still set means that the last challenge is over. At clock 5000
        // the next one is put off to 6000, and Steps before that send nothing.
        if (m->challenged) {  // the last one ended without a duel
            m->challenged = false;
            m->challengeAt = now + Impl::kChallengeAgainMs;
        }
        if (now >= m->challengeAt && m->challenges <= Impl::kMaxChallenges) {
            // Counts 0 to 19 send the 20 challenges. At 20 the failure is told and the count
            // becomes 21, which the outer test refuses, so the line appears once. A challenge that
            // returns false also counts, but the next is not delayed.
            if (m->challenges++ < Impl::kMaxChallenges)
                m->challenged = lobby->Challenge(m->options.opponent);
            else
                m->Told("every challenge to " + m->options.opponent + " ended without a duel");
        }
    }
    if (m->launchBy && plat::nowMs() >= *m->launchBy && m->chat) {
        // Cleared before the call, so that a new deadline set during LaunchTimeout is not wiped.
        m->launchBy.reset();
        m->chat->LaunchTimeout();
    }
}
