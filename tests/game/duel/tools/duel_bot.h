#pragma once
// A player for headless duels: each turn it finds legal orders with the checks the screens
// use (cards it can pay for on targets they accept, one orthogonal step per group, recruits
// from the offers into a group with room) and gives them through the same calls. It draws
// only from its own generator, never the shared one.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/random.h"

class CDragHand;
class CBoardInput;
class CGameBoard;
class CDeck;
class CMageDlg;
class CStructure;
struct CBotScreen;

// Recruits and castle mana are given as a player gives them: buttons dragged onto the side
// bar's slots and mana boxes (on a headless window of the bot's own), sometimes pressed
// again to take them back; the mana dialog of a captured town is answered by clicking.
class CDuelBot {
public:
    explicit CDuelBot(int seed);
    ~CDuelBot();
    // The local player's orders of this turn; a line of what was ordered, for the log.
    std::string PlayTurn(CMageDlg& dlg);
    void SetRecruits(bool on) { m_recruits = on; }
    // Cards are cast by dragging their spell buttons (the default), or by direct calls.
    void SetDragCasts(bool on) { m_drag = on; }
    // Groups are moved by dragging them on the board, as a player does.
    void SetInput(CBoardInput* input) { m_input = input; }
    // Cards are dropped where this board shows their squares.
    void SetBoard(CGameBoard* board) { m_board = board; }

private:
    // 0 .. n.
    int Draw(int n) { return m_rng.RandomInt(n); }
    // One offer of the structure dragged onto a slot or a mana box; a line of what was done.
    std::string DragOffer(CStructure& structure);

    CRandom m_rng;
    bool m_recruits = true;
    bool m_drag = true;
    std::unique_ptr<CDragHand> m_hand;
    CBoardInput* m_input = nullptr;
    CGameBoard* m_board = nullptr;
    // Shared with the mana chooser the duel window keeps.
    std::shared_ptr<CBotScreen> m_screen;
};

// Orders from a script, one block of lines per turn ended by "end"; '#' starts a comment.
// Squares are in the local player's view.
//   cast ID [X Y [MEMBER]]   a card of the hand on the square (a creature: the member there)
//   move X Y TOX TOY         the group on (X, Y) one step on
//   recruit X Y PROFESSION   the first offer of the structure on (X, Y)
class CScriptPlayer {
public:
    // False with `error` when the file cannot be read or a line is not an order.
    bool Load(const std::string& path, std::string& error);
    // This turn's block through the calls the screens use; refused orders are listed in
    // `refused` (line numbers).
    void PlayTurn(CMageDlg& dlg, std::vector<int>& refused);
    // Moves are dragged on the board, as a player does.
    void SetInput(CBoardInput* input) { m_input = input; }

private:
    struct Order {
        int line;
        std::string verb;
        std::vector<int> args;
    };
    std::vector<std::vector<Order>> m_turns;
    std::size_t m_next = 0;
    CBoardInput* m_input = nullptr;
};

// Plays a training duel started on the duel window object: per turn the bot's orders, END
// TURN, and one line "turn N checksum C hash H" written by `out`. Returns the turns played;
// stops early when the game ended. Helpers shared by duelrun and the tests.
struct TrainingRun {
    int seed = 7;
    int botSeed = 1;
    int turns = 40;
    bool bot = true;
    std::string deckPath;
    std::string scriptPath;  // orders from a script instead of the bot
    bool dragCasts = true;    // the bot casts by dragging its cards
    bool botLines = false;    // also "bot <orders>" after each turn's orders
};
// The run's deck file into `deck`; false with `error` when it cannot be read.
bool LoadRunDeck(const TrainingRun& run, CDeck& deck, std::string& error);
int RunTrainingDuel(const TrainingRun& run, std::string& error,
                    const std::function<void(const std::string&)>& out);
// The line a run ends with for the result code a seat sent: "result: won (40)", with
// "lost (41)", "conceded (42)" or "draw (43)".
std::string ResultLine(int sentResult);
