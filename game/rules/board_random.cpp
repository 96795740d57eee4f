/*
 * Draws numbers for the board and reports each range and value to one shared watcher before
 * returning the value.
 */
#include "game/rules/board_random.h"

#include <utility>

#include "common/log.h"
#include "common/random.h"

namespace {

GameDrawWatcher& Watcher() {
    static GameDrawWatcher watcher;
    return watcher;
}

int Notify(int n, int value) {
    if (Watcher()) Watcher()(n, value);
    return value;
}

}  // namespace

int DrawGameNumber(int n) { return Notify(n, Global::GetRandomNumber(n)); }

int DrawGameNumberQuiet(int n) {
    CRandom* generator = Global::GetGameRandom();
    // Without a generator the draw yields 0, and the watcher still hears of it.
    if (!generator) {
        QM_Misc::Log("****GLITCH: a board draw without a game generator", 2);
        return Notify(n, 0);
    }
    return Notify(n, generator->RandomInt(n));
}

void SetGameDrawWatcher(GameDrawWatcher watcher) { Watcher() = std::move(watcher); }
