#pragma once
// The board's draws from the shared game generator. Every draw of the board code goes
// through here, so a watcher (set-up dumps, tests) sees each one, range and value, in order.
#include <functional>

// Global::GetRandomNumber(n): a value in 0..n, logged.
int DrawGameNumber(int n);
// The same draw straight from the generator, not logged (the start-terrain draw).
int DrawGameNumberQuiet(int n);

// Called after every board draw with the range and the value; empty to stop watching.
using GameDrawWatcher = std::function<void(int n, int value)>;
void SetGameDrawWatcher(GameDrawWatcher watcher);
