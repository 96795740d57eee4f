// duelrun --training --seed S --deck FILE [--script FILE | --bot SEED] [--turns N]: plays a
// training duel headless on the virtual clock and prints "turn N checksum C hash H" after each
// turn ("refused script line L" for a scripted order the duel refused).
// Exit 0 when all turns were played (or the game ended), 1 on a failure, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "duel_bot.h"
#include "platform/core/clock.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: duelrun --training --seed S --deck FILE [--script FILE | --bot SEED] "
                 "[--turns N]\n");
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
    bool training = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--training") {
            training = true;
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
    const int played = RunTrainingDuel(run, error, [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    if (played < 0) {
        std::fprintf(stderr, "duelrun: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
