// bench_board_repaint [--turns N] [--rounds R] [--seed S] [--deck FILE] [--save PREFIX]: the
// duel board of a mid-game position (a training duel after N turns of the bot) repainted
// whole through the duel window's board - the background, the board edges and every square
// through the square painter back to front, every group's sprite, the mana display - against
// a memcpy of the 800 x 600 frame and against blits of the same
// pictures (the background, each square's composed picture, each group's frame, colour-keyed)
// through SDL's software blitter and through our own. The same repaint with every square drawn
// in full (with the neighbour work of a single square's redraw, as the board was once drawn) is
// timed too and compared pixel for pixel. CPU time; the rounds are interleaved and the medians
// compared. --save writes the repainted frame and the blitted one as PNG files.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "common/deck.h"
#include "common/dib.h"
#include "duel_bot.h"
#include "game/duel/game_board.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/square_painter.h"
#include "game/rules/group.h"
#include "game/rules/piece_view.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "platform/core/clock.h"
#include "platform/gfx/png.h"

namespace {

constexpr const char* kBackground = "intrface\\game\\mainboard.bmp";

// A picture drawn at a place of the frame, colour-keyed (its top-left pixel) or not.
struct Placed {
    const CDIB* picture;
    plat::Point place;
    bool keyed;
};

// A 16-bit picture's pixels as an SDL surface (no copy).
SDL_Surface* Wrap(const CDIB& picture) {
    const plat::Surface* pixels = picture.GetPixels();
    if (!pixels || pixels->empty()) return nullptr;
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<plat::Pixel555*>(pixels->data()), pixels->width(),
                                              pixels->height(), 16, pixels->width() * 2, SDL_PIXELFORMAT_RGB555);
}

void Draw(const Placed& p, CDIB& frame) {
    p.picture->DrawTransparent(frame, p.keyed, p.place.x, p.place.y, p.picture->GetWidth(), p.picture->GetHeight(),
                               0, 0, true);
}

// Seconds of CPU per call of each job, medians of interleaved rounds; each job is repeated
// in a round for about 20 ms.
std::vector<double> Measure(const std::vector<std::function<void()>>& jobs, int rounds) {
    std::vector<int> repeats;
    for (const auto& job : jobs) {
        const double start = bench::CpuSeconds();
        job();
        const double once = std::max(bench::CpuSeconds() - start, 1e-7);
        repeats.push_back(std::max(1, static_cast<int>(0.02 / once)));
    }
    std::vector<std::vector<double>> times(jobs.size());
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            const double start = bench::CpuSeconds();
            for (int i = 0; i < repeats[j]; ++i) jobs[j]();
            times[j].push_back((bench::CpuSeconds() - start) / repeats[j]);
        }
    }
    std::vector<double> medians;
    for (const auto& t : times) medians.push_back(bench::Median(t));
    return medians;
}

bool SamePixels(const plat::Surface& a, const plat::Surface& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.data(), a.data() + a.width() * a.height(), b.data());
}

}  // namespace

int main(int argc, char** argv) {
    bench::SetUpEnvironment();
    const int turns = bench::Option(argc, argv, "--turns", 30);
    const int rounds = bench::Option(argc, argv, "--rounds", 15);
    const int seed = bench::Option(argc, argv, "--seed", 7);
    const std::string deckPath = bench::TextOption(argc, argv, "--deck", ORV_BENCH_DECK);
    const std::string save = bench::TextOption(argc, argv, "--save", "");
    plat::setClockMode(plat::ClockMode::Virtual);

    CDeck deck;
    std::string error;
    if (!bench::LoadDeck(deckPath, deck, error)) {
        std::fprintf(stderr, "bench_board_repaint: %s\n", error.c_str());
        return 1;
    }
    const bench::Memory before = bench::ReadMemory();
    CMageDlg* dlg = bench::StartTrainingDuel(seed, deck);
    if (!dlg) {
        std::fprintf(stderr, "bench_board_repaint: the duel did not start\n");
        return 1;
    }
    CDuelBot bot(seed * 2 + 1);
    int played = 0;
    while (played < turns && dlg->GetSentResult() == 0) {
        bot.PlayTurn(*dlg);
        if (!dlg->EndTurn()) break;
        ++played;
    }

    CBoardArt& art = CBoardArt::Shared();
    const CDIB& background = art.Picture(kBackground);
    if (!background.GetPixels()) {
        std::fprintf(stderr, "bench_board_repaint: no board picture %s (is the installation data built?)\n",
                     kBackground);
        return 1;
    }
    CSquareGrid& grid = *dlg->GetGrid();
    CGameBoard board(art);
    board.SetBackground(&background);
    board.SetGrid(&grid);
    board.SetLocalIsFirstSeat(dlg->IsLocalFirstSeat());
    SetPieceView(&board.View());
    CSpellCost& pool = dlg->GetLocalPlayer()->GetPool();
    board.DrawBoard();

    // The squares back to front, and the groups standing on them.
    std::vector<CSquare*> order;
    for (int sum = 0; sum <= 2 * (CSquareGrid::kSize - 1); ++sum) {
        for (int x = 0; x < CSquareGrid::kSize; ++x) {
            const int y = sum - x;
            CSquare* square = y >= 0 && y < CSquareGrid::kSize ? grid.GetSquare(x, y) : nullptr;
            if (square && square->IsOnBoard()) order.push_back(square);
        }
    }
    // The same pictures as flat blits: the background, each square's composed picture, each
    // group's frame at its sprite's place.
    std::vector<std::unique_ptr<CDIB>> pictures;
    std::vector<Placed> flat{{&background, {0, 0}, false}};
    int groups = 0;
    for (CSquare* square : order) {
        auto picture = std::make_unique<CDIB>();
        picture->CreateImage(CSquarePainter::kWidth, CSquarePainter::kHeight);
        board.Painter().Compose(square, 0, *picture);
        flat.push_back({picture.get(), CSquarePainter::PicturePlace(square->GetX(), square->GetY(), false), true});
        pictures.push_back(std::move(picture));
    }
    for (CSquare* square : order) {
        CGroup* group = square->GetGroup();
        if (!group || !group->GetFirstMember()) continue;
        const CGroupLook look = group->LoadFrames(0);
        auto frame = std::make_unique<CDIB>();
        if (!board.MakeGroupFrame(group, look, 0, *frame)) continue;
        const plat::Point place = CGroup::SpritePlace(square, board.View().GetPictureHeight(look));
        flat.push_back({frame.get(), place, true});
        pictures.push_back(std::move(frame));
        ++groups;
    }

    SDL_Surface* frame = Wrap(board);
    std::vector<std::pair<SDL_Surface*, SDL_Rect>> blits;
    for (const Placed& p : flat) {
        SDL_Surface* s = Wrap(*p.picture);
        if (!s || !frame) {
            std::fprintf(stderr, "bench_board_repaint: a picture is not a 16-bit picture\n");
            return 1;
        }
        if (p.keyed) SDL_SetColorKey(s, SDL_TRUE, p.picture->GetPixels()->at(0, 0));
        blits.push_back({s, SDL_Rect{p.place.x, p.place.y, s->w, s->h}});
    }

    const std::size_t frameBytes = sizeof(plat::Pixel555) * static_cast<std::size_t>(board.GetWidth()) *
                                   static_cast<std::size_t>(board.GetHeight());
    const auto restore = [&] {
        background.DrawTransparent(board, false, 0, 0, background.GetWidth(), background.GetHeight(), 0, 0, false);
    };
    const std::vector<std::function<void()>> jobs = {
        [&] {  // the repaint
            restore();
            board.DrawBoard();
            board.DrawManaDisplay(pool);
        },
        [&] { std::memcpy(board.GetPixels()->data(), background.GetPixels()->data(), frameBytes); },
        [&] {
            for (auto& [s, rect] : blits) {
                SDL_Rect to = rect;
                SDL_BlitSurface(s, nullptr, frame, &to);
            }
        },
        [&] {
            for (const Placed& p : flat) Draw(p, board);
        },
        [&] {  // the repaint with each square's neighbour work, as a single redraw does it
            restore();
            for (CSquare* square : order) board.Painter().Draw(square, kDrawFull);
            for (CSquare* square : order) {
                CGroup* group = square->GetGroup();
                if (!group || !group->GetFirstMember()) continue;
                const CGroupLook look = group->LoadFrames(0);
                board.ShowGroupSprite(group, look, 0,
                                      CGroup::SpritePlace(square, board.View().GetPictureHeight(look)));
            }
            board.DrawManaDisplay(pool);
        },
    };
    const std::vector<double> t = Measure(jobs, rounds);
    const bench::Memory drawn = bench::ReadMemory();
    jobs[0]();
    const plat::Surface repainted = *board.GetPixels();
    jobs[4]();
    const bool same = SamePixels(repainted, *board.GetPixels());
    if (!save.empty()) {
        plat::savePng(repainted, save + "-repaint.png");
        jobs[2]();
        plat::savePng(*board.GetPixels(), save + "-sdl.png");
    }
    for (auto& [s, rect] : blits) SDL_FreeSurface(s);
    SDL_FreeSurface(frame);
    SetPieceView(nullptr);
    board.SetGrid(nullptr);
    bench::EndTrainingDuel();

    std::printf("board repaint: position after %d turns (seed %d), %zu squares, %d groups, %dx%d frame\n", played,
                seed, order.size(), groups, board.GetWidth(), board.GetHeight());
    std::printf("  medians of %d rounds, CPU time per frame\n", rounds);
    std::printf("  repaint through the duel board       %9.1f us\n", t[0] * 1e6);
    std::printf("  memcpy of the frame                  %9.1f us\n", t[1] * 1e6);
    std::printf("  SDL software blit, same pictures     %9.1f us\n", t[2] * 1e6);
    std::printf("  our blit, same pictures              %9.1f us\n", t[3] * 1e6);
    std::printf("  each square drawn in full            %9.1f us  (%s picture)\n", t[4] * 1e6,
                same ? "the same" : "NOT the same");
    std::printf("  ratio repaint / memcpy                   = %.1f\n", t[1] > 0 ? t[0] / t[1] : 0);
    std::printf("  ratio repaint / SDL blit                 = %.2f\n", t[2] > 0 ? t[0] / t[2] : 0);
    std::printf("  ratio our blit / SDL blit                = %.2f\n", t[2] > 0 ? t[3] / t[2] : 0);
    std::printf("  ratio squares in full / SDL blit         = %.2f\n", t[2] > 0 ? t[4] / t[2] : 0);
    std::printf("  ratio squares in full / repaint          = %.2f\n", t[0] > 0 ? t[4] / t[0] : 0);
    std::printf("memory: resident, with the board's pictures loaded and drawn\n");
    std::printf("  before the duel      VmRSS %7.1f MB\n", before.rssKb / 1024.0);
    std::printf("  board drawn          VmRSS %7.1f MB  VmHWM %7.1f MB\n", drawn.rssKb / 1024.0,
                drawn.hwmKb / 1024.0);
    if (before.rssKb > 0)
        std::printf("  ratio board drawn / before               = %.2f\n",
                    static_cast<double>(drawn.rssKb) / static_cast<double>(before.rssKb));
    return 0;
}
