#pragma once
// The duel window. One object exists per duel, made on first use by GetMageDlg without its
// window; the rules engine reaches it through the duel services it installs. What is here is
// the part the board needs: the three players, the board's grid, the game-wide spells, the
// seats and the edge, the structure-change counters, and the casting of spells that code
// makes. The window itself (controls, pictures, agents, turn exchange) comes with the board
// view and the turn resolution.
#include <memory>
#include <string>
#include <vector>

#include "common/deck.h"
#include "game/rules/board_pieces.h"
#include "game/rules/duel_services.h"
#include "game/rules/global_spells.h"

class CPlayer;
class CSpell;
class CSpellHost;
class CSquare;
class CSquareGrid;

class CMageDlg : public CBoardDuelServices {
public:
    // Window modes.
    enum : int { kModeTraining = 1, kModeDuel = 2 };

    CMageDlg();
    ~CMageDlg() override;
    CMageDlg(const CMageDlg&) = delete;
    CMageDlg& operator=(const CMageDlg&) = delete;

    // ---- Set-up ----
    // The three sides: the first seat (seat index 1), the second seat and the neutral side.
    void CreatePlayers();
    // A fresh board: the grid of squares.
    void CreateBoard();
    // Ends the duel's objects: the players' spells, groups and structures, then the board,
    // then the players.
    void DestroyDuel();
    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    void SetLocalIsFirstSeat(bool first) { m_localIsFirstSeat = first ? 1 : 0; }
    // The edge goes to the player (a seat).
    void SetEdgePlayer(CPlayer* player);
    bool LocalHasEdge() const { return m_localHasEdge != 0; }
    CDeck& GetDuelDeck() { return m_deck; }
    // The card help text of a card id (filled from the help file by the window).
    void SetSpellHelp(int id, std::string text);
    const std::string& GetSpellHelp(int id) const;

    // ---- Structure-change counters ----
    int GetStructureChange(bool isLocal) const { return isLocal ? m_localChange : m_remoteChange; }

    // ---- Duel services ----
    // The board questions go through the piece services, whatever pieces are installed;
    // damage and death go to the creatures.
    bool BoardExists() override { return m_grid != nullptr; }
    CGlobalSpells* GetGlobalSpells() override { return &m_globalSpells; }
    CSpellList* GetActiveSpells(CPlayer* player) override;
    void MarkSpellRemoved(CPlayer* player, CSpell* spell) override;
    std::vector<CSpellHost*> GetPlayerGroups(CPlayer* player) override;
    std::vector<CSpellHost*> GetGroupMembers(CSpellHost* group) override;
    CSpellHost* GetCreatureGroup(CSpellHost* creature) override;
    CSpellHost* GetFirstGroup(CSpellHost* square) override;
    bool HasStructure(CSpellHost* square) override;

    CPlayer* GetFirstSeat() override { return m_firstSeat.get(); }
    CPlayer* GetSecondSeat() override { return m_secondSeat.get(); }
    CPlayer* GetNeutralPlayer() override { return m_neutral.get(); }
    // The seat this computer plays, and the other seat.
    CPlayer* GetLocalPlayer() override;
    CPlayer* GetRemotePlayer() override;
    bool IsLocalFirstSeat() override { return m_localIsFirstSeat != 0; }
    // The local player when hasEdge equals the local-has-edge flag, else the remote player.
    CPlayer* GetPlayerByEdge(bool hasEdge) override;
    CSquareGrid* GetGrid() override { return m_grid.get(); }
    bool IsTrainingGame() override { return m_mode == kModeTraining; }
    CDeck* GetDeck() override { return &m_deck; }

    // Applies a spell that card or engine code made: the same admission as a resolved card
    // (in the helper form, with the two square permissions), placement on its host, the
    // owner's spells in force, the cast. 1 executed, 0 refused (the maker drops the spell).
    int CastHelperSpell(CSpell* creator, CSpell* spell, bool allowOccupied, bool allowStructure,
                        bool shown, bool animate) override;
    void RecheckAttachedSpells(CSpellHost* host, CSpell* spell, int targetKind) override;
    void CountStructureChange(int delta, bool isLocal) override;
    void ResetStructureChanges() override;
    void PlaceTown(CSquare* square, CPlayer* owner) override;

private:
    int m_mode = kModeDuel;
    std::int32_t m_localChange = 0;
    std::int32_t m_remoteChange = 0;
    std::int32_t m_localIsFirstSeat = 1;
    std::int32_t m_localHasEdge = 0;
    std::unique_ptr<CPlayer> m_firstSeat;
    std::unique_ptr<CPlayer> m_secondSeat;
    std::unique_ptr<CPlayer> m_neutral;
    CDeck m_deck;
    std::vector<std::string> m_spellHelp;
    CGlobalSpells m_globalSpells;
    std::unique_ptr<CSquareGrid> m_grid;
};

// The duel window, made without its window on first use; it is then the rules engine's duel
// services, and the board's real pieces with the card factory are the piece services.
CMageDlg* GetMageDlg();
// Deletes the duel window object (the end of a duel, and tests); the next GetMageDlg makes a
// fresh one.
void ReleaseMageDlg();
