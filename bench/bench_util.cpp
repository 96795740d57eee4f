/*
 * Reads the process's clocks and memory figures, picks options out of the command line, and starts
 * and ends training duels on the object GetMageDlg returns. SetUpEnvironment has to run before any
 * code that reads the variables it sets. StartTrainingDuel and EndTrainingDuel form a pair around
 * that object. Two globals carry state between calls: the cast clock, and the home folder to
 * remove at the end.
 */
#include "bench_util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/deck.h"
#include "common/random.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/piece_services.h"

namespace bench {

namespace {

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The loop stops before the last argument, so a name given last, with no value after it, counts as
// absent. The first match wins, and the result points into argv.
const char* Find(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    }
    return nullptr;
}

// Lives at namespace scope so that the cast time lambda can count without capturing anything. With
// seed 7 the first cast time is 8.
int g_castClock = 0;

// The home SetUpEnvironment made goes at the end of the process.
struct OwnHome {
    std::filesystem::path path;
    ~OwnHome() {
        std::error_code ec;
        // The path stays empty when the caller set ORVALIS_HOME, so a caller's own folder is never
        // deleted. With ec, a failed removal does not throw a filesystem error out of the
        // destructor.
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};
OwnHome g_home;

}  // namespace

double CpuSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
double WallSeconds() { return Seconds(CLOCK_MONOTONIC); }

Memory ReadMemory() {
    Memory m;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 tests only the start of the line. Both labels are six characters
        // long, hence the + 6 below; strtol skips the blanks and stops at the unit.
        long* field = line.rfind("VmRSS:", 0) == 0 ? &m.rssKb : line.rfind("VmHWM:", 0) == 0 ? &m.hwmKb : nullptr;
        if (field) *field = std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return m;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count takes the mean of the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives
    // 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Option(int argc, char** argv, const char* name, int fallback) {
    const char* text = Find(argc, argv, name);
    // atoi gives 0 for text that starts with no number, so a missing, zero, negative or
    // non-numeric value ends in the fallback.
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

std::string TextOption(int argc, char** argv, const char* name, const std::string& fallback) {
    const char* text = Find(argc, argv, name);
    return text ? std::string(text) : fallback;
}

void SetUpEnvironment() {
    // The last argument 0 keeps a value that is already in the environment.
    setenv("ORVALIS_VIDEO", "headless", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
#ifdef ORV_BENCH_DATA_ROOT
    setenv("ORVALIS_DATA_ROOT", ORV_BENCH_DATA_ROOT, 0);
#endif
    if (!std::getenv("ORVALIS_HOME")) {
        // One home per process, so that runs side by side never share settings or logs.
        const std::filesystem::path home =
            std::filesystem::temp_directory_path() / ("orvalis-bench-" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::create_directories(home, ec);
        setenv("ORVALIS_HOME", home.c_str(), 1);
        // From here g_home removes the folder at normal exit. A second call finds ORVALIS_HOME set
        // and makes no other folder.
        g_home.path = home;
    }
}

bool LoadDeck(const std::string& path, CDeck& deck, std::string& error) {
    try {
        deck.LoadFromFile(path);
    } catch (const std::exception& e) {
        error = "cannot read the deck " + path + ": " + e.what();
        return false;
    }
    return true;
}

CMageDlg* StartTrainingDuel(int seed, const CDeck& deck) {
    CMageDlg* dlg = GetMageDlg();
    // The cast clock and the random generator are both set before StartDirect, so the same seed
    // gives it the same starting values.
    g_castClock = seed;
    dlg->SetCastTimeSource([] { return ++g_castClock; });
    SeedLocalRandom(static_cast<std::uint32_t>(seed));
    // A deck with house 0 or less plays as house 1.
    if (!dlg->StartDirect(seed, deck.GetHouse() > 0 ? deck.GetHouse() : 1, 1, 1, deck)) {
        ReleaseMageDlg();
        return nullptr;
    }
    return dlg;
}

void EndTrainingDuel() {
    if (CMageDlg* dlg = GetMageDlg()) dlg->SetCastTimeSource({});
    ReleaseMageDlg();
    SetPieceServices(nullptr);
}

}  // namespace bench
