// duel_seat --seat N --seed S --deck FILE [--bot SEED] [--local-seed L] [--stall-ms MS]
// [--recruits 0|1] [--window 0|1] [--server HOST:PORT --name NICK --password-file FILE
// --opponent NICK]: one
// seat of a duel, headless, for the lockstep referee. Its game lines go to standard output and
// the other seat's come in on standard input, one a line (virtual clock). With --server the
// seat is a program of its own instead: it logs into that lobby, seat 1 challenges the
// opponent and seat 2 accepts, and after PLAY both meet on the game server's channel, where
// the set-up handshake gives the seed (--seed is not used) and the game lines travel. With
// --window 1 the seat plays on the program's duel window (screen 4, set up for a network duel
// through the referee's link; END TURN is pressed on it), which leaves for the lobby once a
// result has been shown. Besides
// the game lines:
//   in:  GO (play this turn's orders and END TURN), DUMP (write the state dump), STALL (a
//        waiting seat's clock passes its patience at once, as a long silence would), QUIT
//   out: SENT n (orders of turn n sent), TURN n checksum C peer P hash H (turn n executed),
//        RESULT r (a result was sent), TOLD text (the player was told: on the window, a
//        notice box it showed), DUMPBEGIN ... DUMPEND,
//        BOT text (what the bot ordered), STARTED seed (server: the duel began),
//        VERDICT type (server: the service's 61, 70 or 80 arrived)
#include <poll.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "common/cipher.h"
#include "common/deck.h"
#include "common/log.h"
#include "common/random.h"
#include "duel_bot.h"
#include "game/duel/board_input.h"
#include "game/duel/game_board.h"
#include "game/duel/duel_state.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/mage_window.h"
#include "game/duel/order_agents.h"
#include "game/rules/piece_services.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/sys/dirs.h"
#include "platform/ui/responder.h"
#include "server_seat.h"
#include "window_run.h"

namespace {

void Out(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int g_toldCount = 0;

// What the player was told, on one line.
void Told(const std::string& text) {
    ++g_toldCount;
    std::string flat = text;
    for (char& c : flat) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    Out("TOLD " + flat);
}

bool Number(const char* text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < -2147483647L || v > 2147483647L) return false;
    value = static_cast<int>(v);
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: duel_seat --seat 1|2 --seed S --deck FILE [--bot SEED] "
                 "[--local-seed L] [--stall-ms MS] [--recruits 0|1] [--window 0|1] [--server HOST:PORT "
                 "--name NICK --password-file FILE --opponent NICK]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("ORVALIS_VIDEO", "headless", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int seat = 0, seed = 0, botSeed = 1, localSeed = 1, stallMs = 5000, recruits = 1, onWindow = 0;
    std::string deckPath;
    ServerSeatOptions server;
    std::string serverAddress, passwordFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        bool ok = true;
        if (arg == "--seat") {
            ok = Number(argv[i + 1], seat);
        } else if (arg == "--seed") {
            ok = Number(argv[i + 1], seed);
        } else if (arg == "--bot") {
            ok = Number(argv[i + 1], botSeed);
        } else if (arg == "--local-seed") {
            ok = Number(argv[i + 1], localSeed);
        } else if (arg == "--recruits") {
            ok = Number(argv[i + 1], recruits);
        } else if (arg == "--stall-ms") {
            ok = Number(argv[i + 1], stallMs);
        } else if (arg == "--window") {
            ok = Number(argv[i + 1], onWindow);
        } else if (arg == "--deck") {
            deckPath = argv[i + 1];
        } else if (arg == "--server") {
            serverAddress = argv[i + 1];
        } else if (arg == "--name") {
            server.name = argv[i + 1];
        } else if (arg == "--password-file") {
            passwordFile = argv[i + 1];
        } else if (arg == "--opponent") {
            server.opponent = argv[i + 1];
        } else {
            ok = false;
        }
        if (!ok) return Usage();
    }
    if ((seat != 1 && seat != 2) || deckPath.empty() || argc % 2 == 0) return Usage();
    const bool viaServer = !serverAddress.empty();
    if (viaServer && onWindow) return Usage();
    if (viaServer) {
        const std::size_t colon = serverAddress.rfind(':');
        if (colon == std::string::npos || !Number(serverAddress.c_str() + colon + 1, server.port) ||
            server.name.empty() || server.opponent.empty() || passwordFile.empty())
            return Usage();
        server.host = serverAddress.substr(0, colon);
        std::ifstream in(passwordFile);
        std::getline(in, server.password);
        server.seat = seat;
    }

    // Sockets need the real clock, or their time-outs would pass at once.
    plat::setClockMode(viaServer ? plat::ClockMode::Real : plat::ClockMode::Virtual);
    CDeck deck;
    try {
        deck.LoadFromFile(deckPath);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "duel_seat: cannot read the deck: %s\n", e.what());
        return 1;
    }
    CLocalDispatcher dispatcher;
    dispatcher.SetLineSink(Out);
    CWindowSeat windowSeat;
    CMageDlg* dlg = nullptr;
    if (onWindow) {
        std::string error;
        dlg = windowSeat.Open(seat, deck, dispatcher, error);
        if (!dlg) {
            std::fprintf(stderr, "duel_seat: %s\n", error.c_str());
            return 1;
        }
    } else {
        dlg = GetMageDlg();
    }
    // The window goes once it has returned to the lobby after a result.
    const auto live = [&] { return !onWindow || windowSeat.Window(); };
    // Cast times from a counter, so the packets are the same on every run.
    int castClock = seed * 1000 + seat;
    dlg->SetCastTimeSource([&castClock] { return castClock += 2; });
    SeedLocalRandom(static_cast<std::uint32_t>(localSeed));
    const int house = deck.GetHouse() > 0 ? deck.GetHouse() : 1;
    CGameAgent* agent = nullptr;
    bool resultTold = false;
    // The duel from the seed; the agent reports every turn.
    const auto startDuel = [&](int duelSeed, CDispatcher& through) {
        // The server's seed is a time: the counter starts from its low digits.
        if (viaServer) castClock = duelSeed % 100000 * 1000 + seat;
        if (onWindow ? !windowSeat.Start(duelSeed) : !dlg->StartDirect(duelSeed, house, house, seat, deck, &through))
            return false;
        // Logged in and joined: nothing left waits on the server with a time-out, so the
        // board's animations may run fast.
        if (viaServer) plat::setClockMode(plat::ClockMode::Scaled, 25.0);
        agent = dlg->GetGameAgent();
        agent->SetStallMs(stallMs);
        agent->SetTurnObserver([&](int turn, std::int32_t local, std::int32_t remote) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "TURN %d checksum %" PRId32 " peer %" PRId32 " hash %016" PRIx64, turn, local,
                          remote, DuelStateHash(DumpDuelState(*dlg)));
            Out(text);
            if (!resultTold && dlg->GetSentResult() != 0) {
                resultTold = true;
                Out("RESULT " + std::to_string(dlg->GetSentResult()));
            }
        });
        // On the window the player is told in the window's own boxes (read below).
        if (!onWindow) agent->SetNotifier([](const std::string& text, const std::string&) { Told(text); });
        return true;
    };
    // The notices the duel window showed in the system's box (they carry a caption).
    std::size_t boxesSeen = 0;
    const auto reportBoxes = [&] {
        const auto& records = plat::responder::records();
        for (; boxesSeen < records.size(); ++boxesSeen) {
            if (records[boxesSeen].messageBox && !records[boxesSeen].caption.empty()) Told(records[boxesSeen].text);
        }
    };
    std::unique_ptr<CServerSeat> viaLobby;
    if (viaServer) {
        std::string error;
        if (!Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) {
            std::fprintf(stderr, "duel_seat: %s\n", error.c_str());
            return 1;
        }
        server.house = house;
        // The lobby's and the game server's traffic in the seat's logs, whose last lines a
        // failing referee shows.
        QM_Misc::SetLogLevel(6);
        viaLobby = std::make_unique<CServerSeat>(server, startDuel, Out);
        if (!viaLobby->Begin(error)) {
            std::fprintf(stderr, "duel_seat: %s\n", error.c_str());
            return 1;
        }
    } else if (!startDuel(seed, dispatcher)) {
        return 1;
    }
    CDuelBot bot(botSeed);
    bot.SetRecruits(recruits != 0);
    // The bot drags its groups: on the window's board, or on a board of the seat's own.
    std::unique_ptr<CGameBoard> ownBoard;
    std::unique_ptr<CBoardInput> ownInput;
    const auto dragInput = [&]() -> CBoardInput* {
        if (onWindow) return windowSeat.Window() ? windowSeat.Window()->GetBoardInput() : nullptr;
        if (!ownBoard) ownBoard = std::make_unique<CGameBoard>();
        if (ownBoard->GetGrid() != dlg->GetGrid()) {
            ownInput.reset();
            ownBoard->SetGrid(dlg->GetGrid());
        }
        if (!ownInput) ownInput = std::make_unique<CBoardInput>(*dlg, *ownBoard);
        return ownInput.get();
    };

    std::string pending;
    for (;;) {
        if (onWindow) reportBoxes();
        std::size_t eol = pending.find('\n');
        if (eol == std::string::npos) {
            pollfd in{0, POLLIN, 0};
            const int ready = poll(&in, 1, viaLobby ? 0 : 200);
            // The server's lines are handled between the referee's.
            if (viaLobby) viaLobby->Step(ready == 0 ? 20 : 0);
            if (ready == 0) {
                // Nothing from the referee: time goes on for a seat that waits.
                if (!viaLobby && agent && live() && agent->IsWaitingForOpponent()) {
                    plat::pumpUntil(nullptr, 1000);
                    // The window checks on its own timer.
                    if (!onWindow) agent->CheckStalled();
                }
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        const std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 1);
        if (line.rfind("G_", 0) == 0 && !viaLobby) {
            dispatcher.ReceiveLine(line);
            // Delivered after the line was taken apart, never inside reassembly.
            dispatcher.DeliverQueued();
        } else if (line == "GO" && (!agent || !live())) {
            Out(agent ? "TOLD the duel window has gone" : "TOLD the duel has not started");
        } else if (line == "GO") {
            const int turn = agent->GetCurrentTurn();
            CBoardInput* input = dragInput();
            bot.SetInput(input);
            bot.SetBoard(input ? &input->GetBoard() : nullptr);
            Out("BOT " + bot.PlayTurn(*dlg));
            if (onWindow ? !windowSeat.PressEndTurn() : !dlg->EndTurn()) {
                Out("TOLD END TURN refused");
                continue;
            }
            Out("SENT " + std::to_string(turn));
        } else if (line == "DUMP" && !live()) {
            Out("DUMPBEGIN");
            Out("DUMPEND");
        } else if (line == "DUMP") {
            Out("DUMPBEGIN");
            std::string dump = DumpDuelState(*dlg);
            if (!dump.empty() && dump.back() == '\n') dump.pop_back();
            Out(dump);
            Out("DUMPEND");
        } else if (line == "STALL") {
            // The referee's way to let a lost pack show without waiting out the silence: a
            // busy machine's slow seat must never read as a stalled peer, so the patience on
            // silence alone is long.
            if (!viaLobby && agent && live() && agent->IsWaitingForOpponent()) {
                const int before = g_toldCount;
                plat::pumpUntil(
                    [&] {
                        if (onWindow) reportBoxes();
                        return g_toldCount > before;
                    },
                    stallMs + 1000);
                if (!onWindow) agent->CheckStalled();
            }
        } else if (line == "QUIT") {
            break;
        }
    }
    if (live()) dlg->SetCastTimeSource({});
    ownInput.reset();
    ownBoard.reset();
    if (onWindow)
        windowSeat.Close();
    else
        ReleaseMageDlg();
    viaLobby.reset();
    SetPieceServices(nullptr);
    return 0;
}
