// bench_duel [--turns N] [--rounds R] [--seed S] [--deck FILE]: a training duel on the virtual
// clock, the bot giving orders each turn, against the same duel with empty turns, against one
// state dump and hash per turn, and drawn on the duel window's board; CPU time per turn of
// each, split into the bot's orders (cards and recruits dragged through its own window, as a
// player gives them) and the engine's turn (END TURN resolving them), and the process's
// resident memory before the duel, after its set-up and after its turns. The rounds are
// interleaved and the medians compared, so that a busy machine slows both sides alike.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "common/deck.h"
#include "duel_bot.h"
#include "game/duel/duel_state.h"
#include "game/duel/game_board.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/piece_view.h"
#include "platform/core/clock.h"

namespace {

struct DuelRun {
    int turns = 0;           // turns played (a result may end the duel early)
    double ordersCpu = 0;    // seconds of the bot's orders, its drags included
    double engineCpu = 0;    // seconds of END TURN: the engine resolving the turn
    double hashCpu = 0;      // seconds of the dumps and hashes, one a turn
    std::uint64_t game = 0;  // the turns' hashes folded in order: one game, one value
    bench::Memory afterSetUp;
    bench::Memory afterTurns;
};

enum class Mode { Empty, Bot, BotOnBoard };

// One duel: the bot's orders (or none) and END TURN each turn, on the duel window's board
// (its pictures, group sprites and square animations drawn) or without one; after each turn
// the state is dumped and hashed apart from the turn's own time.
bool PlayDuel(const CDeck& deck, int seed, int turns, Mode mode, DuelRun& run) {
    CMageDlg* dlg = bench::StartTrainingDuel(seed, deck);
    if (!dlg) return false;
    std::unique_ptr<CGameBoard> board;
    if (mode == Mode::BotOnBoard) {
        board = std::make_unique<CGameBoard>();
        board->SetBackground(&CBoardArt::Shared().Picture("intrface\\game\\mainboard.bmp"));
        board->SetGrid(dlg->GetGrid());
        board->SetLocalIsFirstSeat(dlg->IsLocalFirstSeat());
        SetPieceView(&board->View());
        board->DrawBoard();
    }
    run.afterSetUp = bench::ReadMemory();
    CDuelBot player(seed * 2 + 1);
    for (int i = 0; i < turns; ++i) {
        const double start = bench::CpuSeconds();
        if (mode != Mode::Empty) player.PlayTurn(*dlg);
        const double ordered = bench::CpuSeconds();
        const bool ended = !dlg->EndTurn();
        const double resolved = bench::CpuSeconds();
        if (ended) break;
        run.game = run.game * 1099511628211ull ^ DuelStateHash(DumpDuelState(*dlg));
        run.ordersCpu += ordered - start;
        run.engineCpu += resolved - ordered;
        run.hashCpu += bench::CpuSeconds() - resolved;
        ++run.turns;
        if (dlg->GetSentResult() != 0) break;
    }
    run.afterTurns = bench::ReadMemory();
    if (board) {
        SetPieceView(nullptr);
        board->SetGrid(nullptr);
    }
    bench::EndTrainingDuel();
    return run.turns > 0;
}

double Mb(long kb) { return static_cast<double>(kb) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    bench::SetUpEnvironment();
    const int turns = bench::Option(argc, argv, "--turns", 100);
    const int rounds = bench::Option(argc, argv, "--rounds", 11);
    const int seed = bench::Option(argc, argv, "--seed", 7);
    const std::string deckPath = bench::TextOption(argc, argv, "--deck", ORV_BENCH_DECK);
    plat::setClockMode(plat::ClockMode::Virtual);

    CDeck deck;
    std::string error;
    if (!bench::LoadDeck(deckPath, deck, error)) {
        std::fprintf(stderr, "bench_duel: %s\n", error.c_str());
        return 1;
    }
    const bench::Memory before = bench::ReadMemory();

    // Per turn: the bot's orders and the engine's turn, on the board and without one.
    std::vector<double> boardOrders, boardEngine, botOrders, botEngine, emptyTurn, hash;
    DuelRun first;
    int played = 0;
    bool sameGame = true;
    for (int r = 0; r < rounds; ++r) {
        DuelRun onBoard, withBot, empty;
        if (!PlayDuel(deck, seed, turns, Mode::BotOnBoard, onBoard) ||
            !PlayDuel(deck, seed, turns, Mode::Bot, withBot) || !PlayDuel(deck, seed, turns, Mode::Empty, empty)) {
            std::fprintf(stderr, "bench_duel: the duel did not start\n");
            return 1;
        }
        if (r == 0) first = onBoard;
        // Drawing must not change the game.
        sameGame = sameGame && onBoard.game == withBot.game && onBoard.turns == withBot.turns;
        played = withBot.turns;
        boardOrders.push_back(onBoard.ordersCpu / onBoard.turns);
        boardEngine.push_back(onBoard.engineCpu / onBoard.turns);
        botOrders.push_back(withBot.ordersCpu / withBot.turns);
        botEngine.push_back(withBot.engineCpu / withBot.turns);
        hash.push_back(withBot.hashCpu / withBot.turns);
        emptyTurn.push_back(empty.engineCpu / empty.turns);
    }
    const double drawnOrders = bench::Median(boardOrders), drawnEngine = bench::Median(boardEngine);
    const double orders = bench::Median(botOrders), engine = bench::Median(botEngine);
    const double none = bench::Median(emptyTurn);
    const double dump = bench::Median(hash);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    std::printf("duel: %d turns with the bot (seed %d), medians of %d rounds, CPU time per turn\n", played, seed,
                rounds);
    std::printf("                                     engine's turn   bot's orders\n");
    std::printf("  with the bot, no board             %9.1f us   %9.1f us\n", engine * 1e6, orders * 1e6);
    std::printf("  with the bot, on the duel board    %9.1f us   %9.1f us\n", drawnEngine * 1e6,
                drawnOrders * 1e6);
    std::printf("  empty turn                         %9.1f us\n", none * 1e6);
    std::printf("  state dump + hash                  %9.1f us\n", dump * 1e6);
    std::printf("  ratio engine's turn / empty turn      = %.2f\n", ratio(engine, none));
    std::printf("  ratio engine's turn / dump + hash     = %.2f\n", ratio(engine, dump));
    std::printf("  ratio bot's orders / engine's turn    = %.2f\n", ratio(orders, engine));
    std::printf("  ratio drawn / no board, engine        = %.2f\n", ratio(drawnEngine, engine));
    std::printf("  ratio drawn / no board, bot's orders  = %.2f\n", ratio(drawnOrders, orders));
    std::printf("  the drawn duel and the other one played %s\n", sameGame ? "the same game" : "DIFFERENT GAMES");
    std::printf("memory: resident, the first duel of the process (on the duel board)\n");
    std::printf("  before the duel      VmRSS %7.1f MB\n", Mb(before.rssKb));
    std::printf("  after its set-up     VmRSS %7.1f MB\n", Mb(first.afterSetUp.rssKb));
    std::printf("  after %3d turns      VmRSS %7.1f MB  VmHWM %7.1f MB\n", first.turns, Mb(first.afterTurns.rssKb),
                Mb(first.afterTurns.hwmKb));
    if (before.rssKb > 0) {
        const double base = static_cast<double>(before.rssKb);
        std::printf("  ratio set-up / before                 = %.2f\n", first.afterSetUp.rssKb / base);
        std::printf("  ratio after turns / before            = %.2f\n", first.afterTurns.rssKb / base);
        std::printf("  ratio peak / before                   = %.2f\n", first.afterTurns.hwmKb / base);
    }
    return 0;
}
