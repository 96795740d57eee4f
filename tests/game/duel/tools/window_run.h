#pragma once
// A training duel played on the program's real duel window, headless: the application with
// its screens, the splash screen's Trainer command, the bot's orders and END TURN pressed
// each turn, until a result is shown and the window has returned to the splash screen.
#include <functional>
#include <memory>
#include <string>

#include "duel_bot.h"

// Lines written by `out`: "turn N checksum C hash H" per turn, then "result: won (40)" (ResultLine)
// and "screen: splash" once the window has gone back. Returns the turns played, -1 on a
// failure (`error` says why).
int RunWindowTrainingDuel(const TrainingRun& run, std::string& error,
                          const std::function<void(const std::string&)>& out);

class CDeck;
class CDispatcher;
class CMageWindow;
class CVelmoraApp;

// One seat of a duel on the program's duel window, headless: the application with its
// screens, the document set up for a network duel, the window's network set-up through the
// given dispatcher (the referee's line link; no download, no game server, the deck as given)
// and the board from the seed as the set-up handshake would start it.
class CWindowSeat {
public:
    CWindowSeat();
    ~CWindowSeat();
    CWindowSeat(const CWindowSeat&) = delete;
    CWindowSeat& operator=(const CWindowSeat&) = delete;

    // The window, set up for the seat (1 or 2); null with `error` when it did not open.
    CMageWindow* Open(int seat, const CDeck& deck, CDispatcher& dispatcher, std::string& error);
    // The board from the seed, both seats of the deck's house.
    bool Start(int seed);
    // END TURN pressed on the window: false when the button is shut.
    bool PressEndTurn();
    // The window while it is on screen; null once it has gone back to the lobby.
    CMageWindow* Window() const;
    // The program ends (the window with its duel first); before the piece services go.
    void Close();

private:
    std::unique_ptr<CVelmoraApp> m_app;
    CMageWindow* m_window = nullptr;
    int m_house = 1;
};
