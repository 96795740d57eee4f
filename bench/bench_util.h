#pragma once
// What the benchmark programs share: clocks, the process's memory figures, medians over
// interleaved rounds (the machines are shared, so every figure is a ratio of two runs made
// side by side), and a training duel started as the duel window starts one.
#include <string>
#include <vector>

class CDeck;
class CMageDlg;

namespace bench {

// CPU time of the whole process, and a steady wall clock, in seconds.
double CpuSeconds();
double WallSeconds();

// VmRSS and VmHWM of /proc/self/status in kB (-1 when the file cannot be read).
struct Memory {
    long rssKb = -1;
    long hwmKb = -1;
};
Memory ReadMemory();

double Median(std::vector<double> values);

// A positive number from the command line (--name N), else the fallback.
int Option(int argc, char** argv, const char* name, int fallback);
// A text option (--name VALUE), else the fallback.
std::string TextOption(int argc, char** argv, const char* name, const std::string& fallback);

// The benchmark's environment: headless video, no sound, the build's installation data and
// a home of its own below the temporary folder, unless the caller set them.
void SetUpEnvironment();

// The deck the duels are played with (the duel fixtures' deck unless --deck names one).
bool LoadDeck(const std::string& path, CDeck& deck, std::string& error);

// A training duel on the duel window object from a seed, with the deck's house against the
// first house; cast times count up from the seed. Null when it does not start.
CMageDlg* StartTrainingDuel(int seed, const CDeck& deck);
// Ends the duel and releases the duel window object.
void EndTrainingDuel();

}  // namespace bench
