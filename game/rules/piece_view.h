#pragma once
// What groups, creatures and battles need from the duel window besides the duel services:
// the window whose timers drive group walks, fights and battle strikes, the running-animation
// count that the turn resolution waits on, the group sprites, the minion pictures and the
// creature and combat bars. The board view installs its implementation; until then the
// defaults below hold: the timers run on a hidden window of the engine's own, nothing is
// drawn, no bar shows a group, and a fight opens no panel (the battle starts at once).
//
// Whatever the view does, the outcome of moves and battles is the same: the timers only pace
// them, and every draw of the game's generators is made in rule order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/geometry.h"

namespace plat {
class Window;
}

class CBattle;
class CCreature;
class CGroup;
class CPicture;
class CSquare;

// How a group looks at one moment: a picture file (bitmaps folder) that is a strip of
// 90-pixel frames or a single frame, mirrored or not.
struct CGroupLook {
    int kind = 0;  // 0 standing, 1 walking, 2 standing shaded, 3 attacking
    std::string file;
    // The owner's picture index for player groups (CPlayer::GroupSpriteIndex), else -1.
    int pictureIndex = -1;
    bool mirrored = false;
    // A single frame cut from a strip: its index (0 first, -1 last); -2 for the whole strip.
    int cutFrame = -2;
};

class CPieceView {
public:
    static constexpr int kFrameWidth = 90;

    virtual ~CPieceView();

    // ---- Timers and waits ----
    // The window whose timers run the board animations and battle strikes.
    virtual plat::Window* GetGameWindow();
    // Frame timers only draw, so a view may drop them; the strike timer drives the battle.
    virtual bool SetGameTimer(std::uintptr_t id, unsigned periodMs, std::function<void()> tick);
    // True when the timer was running.
    bool KillGameTimer(std::uintptr_t id);
    bool HasGameTimer(std::uintptr_t id);
    // The running-animation count.
    virtual void BeginAnimation() { ++m_running; }
    virtual void EndAnimation() {
        if (m_running > 0) --m_running;
    }
    virtual int RunningAnimations() const { return m_running; }
    virtual void ResetAnimations() { m_running = 0; }
    // Pumps the window messages until no board animation runs. A quit, a game window that
    // went away, or a count that stays up long after its frames ended (no timer can lower
    // it) ends the wait.
    void WaitForAnimations();
    // The user profile value "FastGraphics": walks take 6 frames at 100 ms.
    virtual bool IsFastGraphics();

    // ---- Group sprites ----
    // Width in pixels of the look's strip picture; frame counts are width / 90. Without a
    // board view every strip has 6 frames.
    virtual int GetStripWidth(const CGroupLook& /*look*/) { return 6 * kFrameWidth; }
    // Height of the look's picture (its place on the board depends on it).
    virtual int GetPictureHeight(const CGroupLook& /*look*/) { return kFrameWidth; }
    // Shows the group's sprite with the look at a frame of its strip (0 for a single
    // picture) and a place on the board picture; counted members get their colour blocks.
    virtual void ShowGroupSprite(CGroup* /*group*/, const CGroupLook& /*look*/, int /*frame*/,
                                 plat::Point /*place*/) {}
    virtual void HideGroupSprite(CGroup* /*group*/) {}
    virtual void DeleteGroupSprite(CGroup* /*group*/) {}

    // ---- Creatures ----
    // The minion picture for a mode (0 the creature bar, 1 the combat panel), or null.
    virtual std::unique_ptr<CPicture> MakeMinionPicture(CCreature* /*creature*/, int /*mode*/) {
        return nullptr;
    }
    // The creature's picture shows a frame (35 attack, 37 hit, 41 miss, 48 bounce) with its
    // 200 ms timer.
    virtual void ShowCreatureFrame(CCreature* /*creature*/, int /*frame*/) {}
    // Kills the picture's animation timer.
    virtual void StopCreatureAnimation(CCreature* /*creature*/) {}
    // Which bar shows the group: 0 the creature bar, 1 the combat panel, -1 none.
    virtual int BarShowing(CGroup* /*group*/) { return -1; }

    // ---- Squares ----
    // The square's terrain channel plays a cast animation of a kind (1 forest, 2 mountain,
    // 3 desert, 4 water, 8 swamp) once, a frame per period; its animation state word is not 0
    // while it plays.
    virtual void PlayCastAnimation(CSquare* /*square*/, int /*kind*/, int /*periodMs*/) {}
    // Stops an animation channel of the square (512 the terrain channel, 1024 and 2048 the
    // free channels).
    virtual void StopSquareAnimation(CSquare* /*square*/, int /*channel*/) {}
    // The square's terrain plays backwards before a new terrain replaces it; with wait set,
    // the call returns when it has ended.
    virtual void StartTerrainAnimation(CSquare* /*square*/, bool /*wait*/) {}

    // ---- Battles ----
    // The combat panel opens for the battle and starts it; by default it starts at once.
    virtual void OpenCombatPanels(CBattle* battle);
    // The creature bar and the combat panel stop showing the battle's groups.
    virtual void HideBattleGroups(CGroup* /*a*/, CGroup* /*b*/) {}
    // Draws the square in its fighting look (4096) or plainly (0).
    virtual void DrawSquare(CSquare* square, int look);
    // The board's side panel closes (the combat panel with it).
    virtual void CloseSidePanel() {}
    // The duel window's bounce sound.
    virtual void PlayBounceSound();

private:
    int m_running = 0;
};

// The installed view, or the defaults.
CPieceView& GetPieceView();
// Installs a view (null restores the defaults). The caller keeps ownership.
void SetPieceView(CPieceView* view);
