#pragma once
// Drawing of the board's squares. Every square is an 80 x 40 diamond base in an 80 x 90
// picture (what stands on it may rise 50 pixels above the base). The painter builds that
// picture in layers - terrain, castle part, town, overlay, marks, highlight, outline, arrows,
// pending spells - and copies it onto the 800 x 600 board picture. Tall squares overlap the
// squares behind them, so a full redraw repaints the three squares behind, composes the
// overlapping parts of the three in front and redraws the groups in front.
//
// The squares keep their state (marks, arrows, channels) in game/rules; this side only
// reads it, except that the terrain channel's frame moves on through the animator.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/dib.h"
#include "platform/gfx/geometry.h"

class CGroup;
class CSquare;
class CSquareAnimator;
class CSquareGrid;

// The pictures the squares draw, each loaded once from the bitmaps folder on first use
// (a missing file stays an empty picture, which draws nothing). Tests put their own.
class CBoardArt {
public:
    // Board picture indices of the view (others read as 2, the plain square).
    static std::string BoardPictureFile(int index);

    // The picture of a file of the bitmaps folder ("squares\\sqr_pln.bmp").
    const CDIB& Picture(const std::string& file);
    const CDIB& BoardPicture(int index) { return Picture(BoardPictureFile(index)); }
    // Replaces a file's picture (tests).
    void SetPicture(const std::string& file, const plat::Surface& pixels);
    void Clear() { m_pictures.clear(); }

    // The art of the process.
    static CBoardArt& Shared();

private:
    std::map<std::string, std::unique_ptr<CDIB>> m_pictures;
};

// Draw flags of a square.
enum : int {
    kDrawFull = 1,           // with the board edges and the squares behind
    kDrawTerrainTick = 512,  // the terrain channel advances a frame
    kDrawChannelATick = 1024,
    kDrawChannelBTick = 2048,
    kDrawFighting = 4096,    // the highlight base as if selected (battles)
};

class CSquarePainter {
public:
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 90;
    static constexpr int kBaseHeight = 40;
    static constexpr int kBoardLeft = 232;
    static constexpr int kBoardShift = 226;

    CSquarePainter(CDIB& board, CBoardArt& art, CSquareAnimator& animator);

    // The board is moved aside for a side panel: everything is drawn 226 pixels left.
    void SetShifted(bool shifted) { m_shifted = shifted; }
    bool IsShifted() const { return m_shifted; }
    // Called with each window rectangle a draw changed.
    void SetInvalidate(std::function<void(const plat::Rect&)> invalidate) {
        m_invalidate = std::move(invalidate);
    }
    // Called for each group whose sprite must be drawn again over a redrawn square.
    void SetRedrawGroup(std::function<void(CGroup*)> redraw) { m_redrawGroup = std::move(redraw); }
    // Called instead, with the board picture rectangle a square's draw covered, where the
    // sprites over it are drawn again: a tall square covers the sprites of the groups
    // behind it as well as those on it and in front.
    void SetRedrawSpritesOver(std::function<void(const plat::Rect&)> redraw) {
        m_redrawSpritesOver = std::move(redraw);
    }

    // The square's place: ((x - y + 6) * 40, (x + y - 4) * 20) in local coordinates, 226
    // less with the shift; (-1, -1) off the board.
    static plat::Point ScreenPoint(const CSquare* square, bool shifted);
    // Top-left corner of the 80 x 90 picture of local cell (x, y) on the board picture.
    static plat::Point PicturePlace(int x, int y, bool shifted);
    // The same for a canonical cell seen from a seat (the second seat sees the mirror).
    static plat::Point CanonicalPicturePlace(int cx, int cy, bool firstSeat, bool shifted);

    // Draws the square onto the board picture with its neighbour work.
    void Draw(CSquare* square, int flags);
    // Only composes the square's layers into a picture of the square's size.
    void Compose(CSquare* square, int flags, CDIB& picture);
    // Composes, back to front, every square whose picture reaches into `area` (board
    // picture pixels) as it is now into `into`, whose top-left pixel shows the area's.
    void ComposeArea(CSquareGrid& grid, const plat::Rect& area, CDIB& into);
    // Every square of the grid with the board edges: the picture of drawing each square in
    // full, back to front, with each square drawn once.
    void DrawBoard(CSquareGrid& grid);

    static bool DrawsOverNeighbours(CSquare* square, bool countPending);
    // Which board edge a square at base corner (X, Y) repaints: 0 none, 1 top, 2 left,
    // 3 right.
    static int EdgeBranch(int baseX, int baseY);
    void DrawBoardEdges(CSquare* square);
    void DrawCastlePart(CSquare* square, CDIB& picture, int part);

private:
    void DrawAtBase(const CDIB& source, int u, int v, CDIB& picture) const;
    void DrawTerrain(CSquare* square, int flags, CDIB& picture);
    void DrawArrow(CSquare* square, CDIB& picture, int bit);
    void RedrawSquaresBehind(CSquare* square);
    void ComposeSquaresInFront(CSquare* square, CDIB& picture);
    void RedrawGroupsInFront(CSquare* square);
    bool GridBusy(const CSquare* square) const;

    // A cleared square-sized picture for one compose, taken from the spare ones and given back
    // when it goes out of scope: a frame draws each square with the squares behind and in
    // front of it, and none of those pictures is allocated anew.
    class ScratchPicture {
    public:
        explicit ScratchPicture(CSquarePainter& painter);
        ~ScratchPicture();
        ScratchPicture(const ScratchPicture&) = delete;
        ScratchPicture& operator=(const ScratchPicture&) = delete;
        // False when the picture could not be made (out of memory).
        bool Ready() const { return m_ready; }
        CDIB& operator*() { return *m_picture; }
        CDIB* operator->() { return m_picture.get(); }

    private:
        CSquarePainter& m_painter;
        std::unique_ptr<CDIB> m_picture;
        bool m_ready = false;
    };

    CDIB& m_board;
    CBoardArt& m_art;
    CSquareAnimator& m_animator;
    bool m_shifted = false;
    std::function<void(const plat::Rect&)> m_invalidate;
    std::function<void(CGroup*)> m_redrawGroup;
    std::function<void(const plat::Rect&)> m_redrawSpritesOver;
    // Masked castle pictures by castle picture, lit picture ("" when unlit) and piece.
    std::map<std::tuple<std::string, std::string, int>, std::unique_ptr<CDIB>> m_castlePieces;
    std::vector<std::unique_ptr<CDIB>> m_sparePictures;
};
