#pragma once
// CCardZoom: the geometry of the card help window's zoom. The window grows from a point of
// the board by doubling its size, rests, and shrinks back by a tenth of its size per step,
// always kept inside the duel window's 800 x 600 client area. The card help dialog drives
// it from its step timer (60 ms) and its rest timer (1.3 s, small look only).
#include <optional>

#include "platform/gfx/geometry.h"

class CCardZoom {
public:
    static constexpr int kRestTimer = 166;
    static constexpr int kStepTimer = 167;
    static constexpr int kRestMs = 1300;
    static constexpr int kStepMs = 60;
    static constexpr plat::Size kClientSize{800, 600};
    // Where game-wide cards come from, in the duel window's client area.
    static constexpr plat::Point kGameWidePoint{755, 200};
    static constexpr plat::Point kOriginOffset{40, 20};
    // The looks' sizes when their frame picture is missing: the art with its margins.
    static constexpr plat::Size kSmallLookSize{158, 213};
    static constexpr plat::Size kBigLookSize{232, 440};

    enum class Step { Grew, Grown, Shrank, Done };

    // The screen point the zoom centres on: the board point of the card's square (none for
    // a game-wide card) in screen coordinates, moved by (40, 20).
    static plat::Point Origin(std::optional<plat::Point> boardPoint, plat::Point clientOrigin);
    // The window's full size: the frame picture's, or the look's own when the picture is
    // missing (a zero size would never be seen and never be clicked away).
    static plat::Size FullSize(plat::Size frame, bool smallLook);
    // The window of `size` centred on origin, then pushed inside the client area whose
    // screen origin is clientOrigin: left and top first, the right and bottom limits win.
    static plat::Rect Place(plat::Point origin, plat::Size size, plat::Point clientOrigin);
    // The art area inside a window `width` wide of a frame `fullWidth` wide.
    static plat::Rect ScaleArt(plat::Point artPos, plat::Size artSize, int width, int fullWidth);

    // From the first step's size (a tenth of the full size, at least one pixel).
    void Start(plat::Point origin, plat::Size full);
    // The step timer: the window is placed at Current() for Grew and Shrank (the size for
    // the next step is then prepared), at the full size for Grown; Done ends the dialog.
    Step Tick();
    // The rest timer or a click: from now on the steps shrink. False when already
    // shrinking, so a repeated rest timer or click changes nothing.
    bool BeginShrink();
    // The part of the parent a shrink step uncovers.
    plat::Rect ShrinkDamage(plat::Point clientOrigin) const;

    plat::Size Current() const { return m_placed; }
    plat::Size Full() const { return m_full; }
    plat::Size StepSize() const { return m_step; }
    plat::Point GetOrigin() const { return m_origin; }
    bool Shrinking() const { return m_shrinking; }

private:
    plat::Point m_origin;
    plat::Size m_full;
    plat::Size m_step;
    plat::Size m_size;    // the size for the next step
    plat::Size m_placed;  // the size of the last step
    bool m_shrinking = false;
};
