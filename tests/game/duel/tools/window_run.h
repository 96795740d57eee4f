#pragma once
// A training duel played on the program's real duel window, headless: the application with
// its screens, the splash screen's Trainer command, the bot's orders and END TURN pressed
// each turn, until a result is shown and the window has returned to the splash screen.
#include <functional>
#include <string>

#include "duel_bot.h"

// Lines written by `out`: "turn N checksum C hash H" per turn, then "result: won|lost|draw"
// and "screen: splash" once the window has gone back. Returns the turns played, -1 on a
// failure (`error` says why).
int RunWindowTrainingDuel(const TrainingRun& run, std::string& error,
                          const std::function<void(const std::string&)>& out);
