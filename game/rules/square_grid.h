#pragma once
// The board: 144 cells of a 12 x 12 grid, 94 of them on the board, and the board's set-up
// (start-terrain weights, towns, castles with their starting groups, start terrain).
//
// Views: each computer keeps the board in its local view, in which its own castle stands at
// (8, 9). Canonical coordinates are the first seat's view; on the second seat's computer the
// local view is the point mirror of the canonical one. Every loop whose order both computers
// share runs over canonical coordinates and converts each point to the local view.
#include <array>
#include <functional>
#include <memory>

#include "platform/gfx/geometry.h"

class CSpell;
class CSpellList;
class CSquare;

class CSquareGrid {
public:
    static constexpr int kSize = 12;
    static constexpr int kCells = kSize * kSize;
    static constexpr int kBoardSquares = 94;

    // The cells with the board squares named; the others stay off the board.
    CSquareGrid();
    // Deletes the cells, the start-terrain list and the shared game generator.
    virtual ~CSquareGrid();
    CSquareGrid(const CSquareGrid&) = delete;
    CSquareGrid& operator=(const CSquareGrid&) = delete;

    // Whether (x, y) is one of the 94 board squares.
    static bool IsBoardCell(int x, int y);
    // Null when x or y is outside 0..11; else the cell, also an off-board one.
    CSquare* GetSquare(int x, int y) const;
    CSquare* GetSquare(plat::Point p) const { return GetSquare(p.x, p.y); }
    // (11 - x, 11 - y).
    static plat::Point Mirror(int x, int y) { return {kSize - 1 - x, kSize - 1 - y}; }
    // Canonical to local (and back: the mirror is its own inverse).
    static plat::Point ToLocalView(int x, int y);
    static plat::Point ToLocalView(plat::Point p) { return ToLocalView(p.x, p.y); }
    // The cell at canonical (x, y).
    CSquare* GetCanonicalSquare(int x, int y) const { return GetSquare(ToLocalView(x, y)); }
    // Every cell in canonical order (rows y = 0..11, x = 0..11 within a row), with its
    // canonical coordinates; off-board cells too when `offBoard` is set.
    void ForEachCanonical(const std::function<void(CSquare*, int cx, int cy)>& visit,
                          bool offBoard = false) const;

    // 1 while structures and start terrain are being placed: the squares skip the drawing
    // of neighbours and the terrain spells their waits and sounds.
    bool IsBusy() const { return m_busy != 0; }
    void SetBusy(bool busy) { m_busy = busy ? 1 : 0; }

    // ---- Set-up ----
    // Copies the start-terrain weight sets onto their squares (nothing in a training game).
    void SetupTerrainChances();
    // Towns, castles with their starting groups, then the start-terrain draw of all 144
    // cells in canonical order.
    void SetupStructures();
    // Start terrain placed by the draw.
    void AddStartTerrain(CSpell* spell);
    CSpellList* GetStartTerrain() const { return m_startTerrain; }

    // Town points (canonical), indexed 0..12, and the castle squares.
    static constexpr std::array<plat::Point, 13> kTownPoints{{{4, 9},
                                                              {5, 8},
                                                              {5, 9},
                                                              {5, 10},
                                                              {6, 7},
                                                              {6, 8},
                                                              {6, 10},
                                                              {7, 6},
                                                              {7, 7},
                                                              {8, 5},
                                                              {8, 6},
                                                              {9, 6},
                                                              {9, 7}}};
    static constexpr plat::Point kFirstCastle{8, 9};
    static constexpr plat::Point kSecondCastle{3, 2};

private:
    void SetupTowns();
    void PlaceCastle(plat::Point canonical, bool firstSeat);

    std::array<std::unique_ptr<CSquare>, kCells> m_cells;  // cell (x, y) at y + 12 x
    std::int32_t m_busy = 0;
    CSpellList* m_startTerrain = nullptr;
};
