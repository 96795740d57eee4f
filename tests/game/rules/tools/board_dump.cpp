/*
 * Sets up one duel board from a seed and returns it as text: the squares, then the random draws,
 * then the generator's state. The work is done on the shared mage dialog, which is released before
 * and after, so that one dump does not build on another.
 */
#include "board_dump.h"

#include <utility>

#include "common/random.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/board_random.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/terrain_chance.h"

namespace {

// Houses of the two seats in a dump; they change pictures and recruits, not the board.
constexpr int kFirstSeatHouse = 1;
constexpr int kSecondSeatHouse = 2;

}  // namespace

std::vector<std::string> DumpBoard(int seed, int seat) {
    ReleaseMageDlg();
    CMageDlg* dlg = GetMageDlg();
    // Any seat other than 2 is treated as the first.
    const bool first = seat != 2;
    dlg->SetLocalIsFirstSeat(first);
    dlg->CreatePlayers();
    dlg->GetFirstSeat()->LoadGroupSprites(kFirstSeatHouse);
    dlg->GetSecondSeat()->LoadGroupSprites(kSecondSeatHouse);
    dlg->GetNeutralPlayer()->LoadGroupSprites(0);
    dlg->GetDuelDeck().SetHouse(first ? kFirstSeatHouse : kSecondSeatHouse);
    dlg->SetEdgePlayer(dlg->GetFirstSeat());
    dlg->CreateBoard();

    std::vector<std::pair<int, int>> draws;
    // The watcher writes into a local vector through a reference, so it has to be taken off again
    // before this function returns.
    SetGameDrawWatcher([&draws](int n, int value) { draws.emplace_back(n, value); });
    CreateTerrainRandom(seed);
    CSquareGrid* grid = dlg->GetGrid();
    // Terrain and structures draw from the same generator, so changing the order of these two
    // calls changes the dump.
    grid->SetupTerrainChances();
    grid->SetupStructures();
    SetGameDrawWatcher({});

    std::vector<std::string> lines;
    grid->ForEachCanonical([&lines](CSquare* square, int cx, int cy) {
        lines.push_back("square " + std::to_string(cx) + " " + std::to_string(cy) + " " +
                        std::to_string(square->GetTerrainType()) + " " +
                        std::to_string(square->GetStructureKind()));
    });
    for (const auto& [n, value] : draws) {
        lines.push_back("draw " + std::to_string(n) + " " + std::to_string(value));
    }
    const CRandom* generator = Global::GetGameRandom();
    // Without a generator the line still appears, with state 0.
    lines.push_back("state " + std::to_string(generator ? generator->GetState() : 0));
    ReleaseMageDlg();
    return lines;
}
