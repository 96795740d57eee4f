#pragma once
// Moving pictures over the duel board (a group walking, an effect playing): CBoardSprite
// draws a 90 x 90 picture into the duel window's off-screen board picture, keeps what lay
// beneath it, and stays inside the board area. The board cuts the frames of a group's
// animation strips itself (CGameBoard::MakeGroupFrame) and shows them through one sprite.
//
// Positions are board positions in window pixels. While the information side panel pushes
// the board aside, everything is drawn kBoardShift pixels further left and the drawing
// area ends at kPushedRight.
#include "common/dib.h"
#include "platform/gfx/geometry.h"

// What a sprite needs of the duel window.
class CBoardSpriteHost {
public:
    virtual ~CBoardSpriteHost() = default;
    // The off-screen board picture, or null while there is none.
    virtual CDIB* GetBoardPicture() = 0;
    // Board drawing is suspended (the window sets this while it rebuilds the board).
    virtual bool IsDrawingSuspended() const = 0;
    // The information side panel is open and pushes the board aside.
    virtual bool IsBoardPushed() const = 0;
    // Invalidates a rectangle of the window without erasing.
    virtual void InvalidateBoard(const plat::Rect& rect) = 0;
    // Draws the board square under `point` (board picture pixels) as it is now - its
    // 240 x 130 picture and the 80 x 90 pictures of the groups standing on it - into
    // `into`, whose top-left pixel shows board picture pixel `origin`. False when no
    // square lies under the point.
    virtual bool DrawSquareUnder(plat::Point point, CDIB& into, plat::Point origin) = 0;
    // Redraws the sprites of every group of the three players except those of `owner`.
    virtual void RedrawGroupSprites(const void* owner) = 0;
};

class CBoardSprite : public CDIB {
public:
    static constexpr int kSize = 90;
    static constexpr int kBoardLeft = 232;
    static constexpr int kBoardTop = 165;
    static constexpr int kBoardShift = 226;
    static constexpr int kPushedRight = 558;

    // Builds the sprite from a frame (centred in the 90 x 90 square, its transparent
    // colour left out) at (x, y), or centred on (x, y), and shows it.
    CBoardSprite(CBoardSpriteHost* host, const CDIB& frame, int x, int y, bool centred);
    // Erases the sprite first when it is shown.
    ~CBoardSprite() override;

    // Copies transparently onto the target clipped to the board area, and invalidates
    // what it drew. Nothing without a board picture or while drawing is suspended.
    virtual void DrawClipped(CDIB& target, bool transparent, int x, int y, int w, int h, int sx, int sy);

    // Replaces the frame and redraws it at the same place (re-centred: keeping the centre).
    void SetFrame(const CDIB& frame, bool recentre);
    void MoveTo(int x, int y, bool centred);
    void Refresh();
    void Hide();
    void Show();
    void SaveBackground(int x, int y);
    // Restores the board beneath the sprite as it is now, then the other groups' sprites.
    void Erase();

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    bool IsVisible() const { return m_visible; }
    const void* GetOwner() const { return m_owner; }
    void SetOwner(const void* owner) { m_owner = owner; }
    const CDIB& GetBackground() const { return m_background; }

private:
    void BuildPicture(const CDIB& frame);
    int Shift() const;
    // Cuts a draw at board position (x, y) to the board area; false when nothing is left.
    // x becomes a board picture position.
    bool ClipToBoard(int& x, int& y, int& w, int& h, int& sx, int& sy) const;
    bool CanDraw() const;
    void DrawHere();

    CBoardSpriteHost* m_host;
    CDIB m_background;
    int m_x = 0;
    int m_y = 0;
    bool m_visible = true;
    const void* m_owner = nullptr;
};
