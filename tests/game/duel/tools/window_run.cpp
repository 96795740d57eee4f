/*
 * Runs the program's duel window without a player, in two ways. RunWindowTrainingDuel opens a
 * training duel from the splash screen, lets the bot give orders and presses END TURN in a loop,
 * writing a line per resolved turn. CWindowSeat opens the window for one seat of a network duel
 * and leaves the turns to its caller. Both first install a CDuelSetUp that supplies the deck, then
 * start the application, and clear the global set-up, dialog maker and game-over flag once the
 * application is gone.
 */
#include "window_run.h"

#include <cstdio>
#include <memory>

#include "common/deck.h"
#include "common/random.h"
#include "game/duel/duel_state.h"
#include "game/duel/game_result.h"
#include "game/duel/mage_window.h"
#include "game/duel/order_agents.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_app.h"
#include "game/shell/velmora_doc.h"
#include "platform/core/event_loop.h"
#include "platform/ui/control.h"
#include "tests/support/test_util.h"

namespace {

// The run's deck file and seed in place of the training defaults.
class RunSetUp : public CDuelSetUp {
public:
    RunSetUp(CDeck deck, int seed) : m_deck(std::move(deck)), m_seed(seed) {}
    bool LoadTrainingCosts() override {
        CDuelSetUp::LoadTrainingCosts();  // the cache when there is one; the card table's costs otherwise
        // True whatever the base class answers, so a missing cache does not stop the duel.
        return true;
    }
    bool TrainingDeck(CDeck& deck) override {
        deck = m_deck;
        return true;
    }
    int TrainingSeed() override { return m_seed; }

private:
    CDeck m_deck;
    int m_seed;
};

void Settle() {
    plat::pumpPending();
}

}  // namespace

int RunWindowTrainingDuel(const TrainingRun& run, std::string& error,
                          const std::function<void(const std::string&)>& out) {
    CDeck deck;
    // Loaded before any global is changed, so this failure has nothing to undo.
    if (!LoadRunDeck(run, deck, error)) return -1;
    SetDuelSetUp(std::make_unique<RunSetUp>(deck, run.seed));
    SeedLocalRandom(static_cast<std::uint32_t>(run.seed));
    // Stays -1 until the duel window is open; from then on it counts resolved turns, so 0 is a
    // valid answer.
    int played = -1;
    {
        CVelmoraApp app;
        CMageWindow::Install(app);
        if (!app.InitInstance()) {
            error = "the program did not start";
            SetDuelSetUp(nullptr);
            return -1;
        }
        // Start-up seeds the local generator from the clock; the run's seed holds.
        SeedLocalRandom(static_cast<std::uint32_t>(run.seed));
        Settle();
        CSwitchableView* splash = app.GetSlot(kSplashScreen);
        // Sends the same command as a click on the Trainer button, so the duel opens by the
        // program's own path.
        splash->GetWnd()->send(plat::msg::Command, plat::packCommand(CSplashView::IDC_TRAINER, plat::bn::Clicked), 0);
        CSwitchableView* slot = app.GetSlot(kDuelScreen);
        auto* window = slot ? dynamic_cast<CMageWindow*>(slot->GetWnd()) : nullptr;
        if (!window || app.GetCurrentIndex() != kDuelScreen || !window->GetGameAgent()) {
            error = "the training duel did not open";
        } else {
            played = 0;
            int castClock = run.seed;
            // Cast times come from a counter instead of the clock, so that equal runs give equal
            // times: seed 7 yields 8, 9, 10 and so on.
            window->SetCastTimeSource([&castClock] { return ++castClock; });
            window->GetGameAgent()->SetTurnObserver([&](int turn, std::int32_t local, std::int32_t) {
                const std::uint64_t hash = DuelStateHash(DumpDuelState(*window));
                char text[96];
                // Turns arrive counted from 0 and are printed from 1. The longest line is under 60
                // characters, so 96 hold it.
                std::snprintf(text, sizeof text, "turn %d checksum %d hash %016llx", turn + 1, local,
                              static_cast<unsigned long long>(hash));
                out(text);
                ++played;
            });
            CDuelBot bot(run.botSeed);
            // Groups are dragged on the window's board.
            bot.SetInput(window->GetBoardInput());
            GameResult result = kResultNone;
            int sent = 0;
            for (int i = 0; i < run.turns; ++i) {
                // Without the bot the duel consists of END TURN alone.
                if (run.bot) bot.PlayTurn(*window);
                plat::Button* end = window->GetEndTurnButton();
                if (!end || !end->isEnabled()) break;
                end->click();
                // The result is read straight after the click, before Settle can let the window
                // return to the splash screen.
                if (CGameResultAgent* agent = window->GetResultAgent(); agent && agent->IsShown()) {
                    result = agent->GetLocalResult();
                    sent = window->GetSentResult();
                    break;
                }
                Settle();
                // Off the duel screen `window` may no longer exist, so the loop ends before using
                // it again.
                if (app.GetCurrentIndex() != kDuelScreen) break;
            }
            if (result != kResultNone) out(ResultLine(sent));
            Settle();
            // Reported when the splash screen is back and the duel screen's slot is empty as well.
            if (app.GetCurrentIndex() == kSplashScreen && !app.GetSlot(kDuelScreen)) out("screen: splash");
        }
        app.ExitInstance();
    }
    SetMageDlgMaker({}, {});
    SetDuelSetUp(nullptr);
    SetGameOver(false);
    return played;
}

namespace {

// The steps of a network set-up for a seat whose lines the referee relays.
class SeatSetUp : public CDuelSetUp {
public:
    // Keeps a reference: the caller's dispatcher must live as long as this set-up.
    SeatSetUp(CDeck deck, CDispatcher& dispatcher) : m_deck(std::move(deck)), m_dispatcher(dispatcher) {}
    // The collection and the costs count as loaded although nothing is fetched; false would report
    // a failed step.
    bool DownloadCollection(const std::string&, const std::string&, CQmCollection&) override { return true; }
    bool LoadCosts(const std::string&, const std::string&) override { return true; }
    CDispatcher* Connect(CVelmoraDoc&) override { return &m_dispatcher; }
    bool ChooseDeck(CDeck& deck, CQmCollection&) override {
        deck = m_deck;
        return true;
    }
    // The referee gives the seed; there is no channel to greet on.
    bool JoinGame(CMageWindow&, CDispatcher&) override { return true; }

private:
    CDeck m_deck;
    CDispatcher& m_dispatcher;
};

}  // namespace

// Defined here because the header only declares CVelmoraApp, and unique_ptr needs the whole type
// to delete it.
CWindowSeat::CWindowSeat() = default;

CWindowSeat::~CWindowSeat() { Close(); }

void CWindowSeat::Close() {
    m_window = nullptr;
    // Makes a second call harmless, such as the destructor's after an explicit Close.
    if (!m_app) return;
    m_app->ExitInstance();
    m_app.reset();
    SetMageDlgMaker({}, {});
    SetDuelSetUp(nullptr);
    SetGameOver(false);
}

CMageWindow* CWindowSeat::Open(int seat, const CDeck& deck, CDispatcher& dispatcher, std::string& error) {
    // A deck without a house plays as house 1; Start passes this number for both seats.
    m_house = deck.GetHouse() > 0 ? deck.GetHouse() : 1;
    SetDuelSetUp(std::make_unique<SeatSetUp>(deck, dispatcher));
    m_app = std::make_unique<CVelmoraApp>();
    CMageWindow::Install(*m_app);
    if (!m_app->InitInstance()) {
        error = "the program did not start";
        return nullptr;
    }
    Settle();
    CVelmoraDoc* doc = m_app->GetDocument();
    const std::string self = seat == 1 ? "seat1" : "seat2";
    doc->SetLogin(self, "pw", "");
    // The seat's set-up hands the window its connection; the game address refuses all the same.
    doc->SetupNetworkGame(seat == 1 ? "seat2" : "seat1", seat == 1 ? 1 : 0, "#g1", 0, "127.0.0.1",
                          orv::test::DeadPort());
    m_app->SwitchToView(kDuelScreen, true);
    CSwitchableView* slot = m_app->GetSlot(kDuelScreen);
    m_window = slot ? dynamic_cast<CMageWindow*>(slot->GetWnd()) : nullptr;
    if (!m_window || m_app->GetCurrentIndex() != kDuelScreen || m_window->IsLeaving()) {
        error = "the duel window did not open";
        // The application stays open after this failure until Close or the destructor ends it.
        m_window = nullptr;
    }
    return m_window;
}

bool CWindowSeat::Start(int seed) { return m_window && m_window->StartNetworkGame(seed, m_house, m_house); }

bool CWindowSeat::PressEndTurn() {
    // Asks Window() and not m_window, so a press after the window has gone returns false.
    CMageWindow* window = Window();
    plat::Button* end = window ? window->GetEndTurnButton() : nullptr;
    if (!end || !end->isEnabled()) return false;
    end->click();
    return true;
}

CMageWindow* CWindowSeat::Window() const {
    // The stored pointer counts only while it equals the duel dialog now registered; otherwise the
    // answer is null.
    return m_window && FindMageDlg() == static_cast<CMageDlg*>(m_window) ? m_window : nullptr;
}
