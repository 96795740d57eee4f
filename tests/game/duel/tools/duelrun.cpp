// duelrun --training --seed S --deck FILE [--script FILE | --bot SEED] [--turns N] [--no-window]:
// plays a training duel headless on the virtual clock and prints "turn N checksum C hash H"
// after each turn ("refused script line L" for a scripted order the duel refused). The duel
// runs on the program's duel window, opened from the splash screen, and ends with
// "result: won (40)" (or "lost (41)", "draw (43)") and "screen: splash" once a castle fell;
// --no-window plays the duel's game side alone and ends with the same result line.
// Exit 0 when all turns were played (or the game ended), 1 on a failure, 2 on a usage error.
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>

#include "duel_bot.h"
#include "window_run.h"
#include "platform/core/clock.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: duelrun --training --seed S --deck FILE [--script FILE | --bot SEED] "
                 "[--turns N] [--no-window]\n");
    return 2;
}

bool Number(const char* text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < -2147483647L || v > 2147483647L) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("ORVALIS_VIDEO", "headless", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TrainingRun run;
    run.bot = false;
    run.turns = 500;
    bool training = false;
    bool window = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--training") {
            training = true;
        } else if (arg == "--no-window") {
            window = false;
        } else if (arg == "--seed" && hasValue) {
            if (!Number(argv[++i], run.seed)) return Usage();
        } else if (arg == "--bot" && hasValue) {
            if (!Number(argv[++i], run.botSeed)) return Usage();
            run.bot = true;
        } else if (arg == "--turns" && hasValue) {
            if (!Number(argv[++i], run.turns) || run.turns < 0) return Usage();
        } else if (arg == "--script" && hasValue) {
            run.scriptPath = argv[++i];
        } else if (arg == "--deck" && hasValue) {
            run.deckPath = argv[++i];
        } else {
            return Usage();
        }
    }
    if (!training || run.deckPath.empty() || (run.bot && !run.scriptPath.empty())) return Usage();
    plat::setClockMode(plat::ClockMode::Virtual);
    std::string error;
    auto print = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    int played = -1;
    if (window) {
        if (!run.scriptPath.empty()) return Usage();
        // The program's own settings and log stay untouched: a private home for the run.
        std::filesystem::path home;
        if (!std::getenv("ORVALIS_HOME")) {
            char pattern[] = "/tmp/duelrun-XXXXXX";
            if (const char* made = mkdtemp(pattern)) {
                home = made;
                setenv("ORVALIS_HOME", made, 1);
            }
        }
        played = RunWindowTrainingDuel(run, error, print);
        std::error_code ec;
        if (!home.empty()) std::filesystem::remove_all(home, ec);
    } else {
        played = RunTrainingDuel(run, error, print);
    }
    if (played < 0) {
        std::fprintf(stderr, "duelrun: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
