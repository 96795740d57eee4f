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
#include "platform/core/event_loop.h"
#include "platform/ui/control.h"

namespace {

// The run's deck file and seed in place of the training defaults.
class RunSetUp : public CDuelSetUp {
public:
    RunSetUp(CDeck deck, int seed) : m_deck(std::move(deck)), m_seed(seed) {}
    bool LoadTrainingCosts() override {
        CDuelSetUp::LoadTrainingCosts();  // the cache when there is one; the card table's costs otherwise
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

const char* ResultWord(GameResult result) {
    switch (result) {
        case kResultWon: return "won";
        case kResultLost: return "lost";
        case kResultDraw: return "draw";
        default: return "none";
    }
}

void Settle() {
    plat::pumpPending();
}

}  // namespace

int RunWindowTrainingDuel(const TrainingRun& run, std::string& error,
                          const std::function<void(const std::string&)>& out) {
    CDeck deck;
    try {
        deck.LoadFromFile(run.deckPath);
    } catch (const std::exception& e) {
        error = "cannot read the deck " + run.deckPath + ": " + e.what();
        return -1;
    }
    SetDuelSetUp(std::make_unique<RunSetUp>(deck, run.seed));
    SeedLocalRandom(static_cast<std::uint32_t>(run.seed));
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
        splash->GetWnd()->send(plat::msg::Command, plat::packCommand(CSplashView::IDC_TRAINER, plat::bn::Clicked), 0);
        CSwitchableView* slot = app.GetSlot(kDuelScreen);
        auto* window = slot ? dynamic_cast<CMageWindow*>(slot->GetWnd()) : nullptr;
        if (!window || app.GetCurrentIndex() != kDuelScreen || !window->GetGameAgent()) {
            error = "the training duel did not open";
        } else {
            played = 0;
            int castClock = run.seed;
            window->SetCastTimeSource([&castClock] { return ++castClock; });
            window->GetGameAgent()->SetTurnObserver([&](int turn, std::int32_t local, std::int32_t) {
                const std::uint64_t hash = DuelStateHash(DumpDuelState(*window));
                char text[96];
                std::snprintf(text, sizeof text, "turn %d checksum %d hash %016llx", turn + 1, local,
                              static_cast<unsigned long long>(hash));
                out(text);
                ++played;
            });
            CDuelBot bot(run.botSeed);
            GameResult result = kResultNone;
            for (int i = 0; i < run.turns; ++i) {
                if (run.bot) bot.PlayTurn(*window);
                plat::Button* end = window->GetEndTurnButton();
                if (!end || !end->isEnabled()) break;
                end->click();
                if (CGameResultAgent* agent = window->GetResultAgent(); agent && agent->IsShown()) {
                    result = agent->GetLocalResult();
                    break;
                }
                Settle();
                if (app.GetCurrentIndex() != kDuelScreen) break;
            }
            if (result != kResultNone) out(std::string("result: ") + ResultWord(result));
            Settle();
            if (app.GetCurrentIndex() == kSplashScreen && !app.GetSlot(kDuelScreen)) out("screen: splash");
        }
        app.ExitInstance();
    }
    SetMageDlgMaker({}, {});
    SetDuelSetUp(nullptr);
    SetGameOver(false);
    return played;
}
