#pragma once
// The squares' animation channels: the terrain channel (512: a terrain's cast animation, or
// the old terrain played backwards before it is replaced) and the free channels A (1024) and
// B (2048). Each running channel has a window timer under an id of the duel's timer counter;
// a tick moves the channel one frame and redraws the square. A once-animation stops itself
// at its end; the rules wait on the square's state word until then.
//
// Ticks are held back only while a side panel opens or closes, never the whole time one is
// open, so a wait for a terrain animation under the combat panel still ends.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBoardArt;
class CDIB;
class CSquare;
struct CAnimationChannel;

// Channel masks.
enum : int {
    kTerrainChannel = 512,
    kChannelA = 1024,
    kChannelB = 2048,
};

class CSquareAnimator {
public:
    // Starts a window timer with a routine, or kills one (true when it ran).
    using StartTimer = std::function<bool(std::uintptr_t id, unsigned periodMs, std::function<void()> tick)>;
    using KillTimer = std::function<bool(std::uintptr_t id)>;
    // Redraws a square with draw flags.
    using Redraw = std::function<void(CSquare* square, int flags)>;

    CSquareAnimator(CBoardArt& art, StartTimer start, KillTimer kill);
    ~CSquareAnimator();
    CSquareAnimator(const CSquareAnimator&) = delete;
    CSquareAnimator& operator=(const CSquareAnimator&) = delete;

    void SetRedraw(Redraw redraw) { m_redraw = std::move(redraw); }

    // The terrain channel plays a cast strip: kind 1 forest, 2 mountain, 3 desert, 4 water,
    // 6 volcano, 8 swamp; any other kind starts nothing.
    void PlayCastAnimation(CSquare* square, int kind, int periodMs, int word, bool once, bool thenLoop);
    // The square's terrain plays backwards once at 80 ms (nothing for a terrain without a
    // strip or while the grid is busy). With wait, pumps through `wait` until it ended.
    void StartTerrainAnimation(CSquare* square, const std::function<void()>& wait);
    // A free channel (1024 or 2048) plays a strip file.
    void PlayAnimation(CSquare* square, const std::string& file, int channel, int periodMs, int word, bool once);
    // Stops a channel by its mask (512, 1024, 2048); the square is redrawn.
    void StopChannel(CSquare* square, int channel);
    // Stops whichever channel of the square runs under the timer id; the square is redrawn.
    void StopTimer(CSquare* square, std::intptr_t timerId);

    // The channel's frame to draw now, moving it on first with advance; false when nothing is
    // drawn (no strip). A once-animation that reached its end stops here (state word 0) and
    // keeps showing its last frame.
    bool NextFrame(CSquare* square, int channel, bool advance, std::string& strip, int& frame);

    // The timer routine: the square that owns the id gets its tick.
    void OnTimer(std::uintptr_t id);
    // Set while a side panel opens or closes: ticks are dropped meanwhile.
    void SetPanelChanging(bool changing) { m_panelChanging = changing; }
    bool IsPanelChanging() const { return m_panelChanging; }
    // Running channel timers (one per running channel).
    int RunningTimers() const { return static_cast<int>(m_timed.size()); }
    // The square's channels stop and it leaves the timed list (the grid goes).
    void Forget(CSquare* square);
    void StopAll();

    // The duel's timer ids: raised by one before each is handed out, the first is 106.
    static std::intptr_t NextTimerId();
    static CAnimationChannel* Channel(CSquare* square, int channel);

private:
    struct Timed {
        std::intptr_t id;
        CSquare* square;
    };
    void Register(CSquare* square, std::intptr_t id, int periodMs);
    void Unregister(std::intptr_t id);
    // Stops the channel's timer (when it runs) without redrawing.
    void Halt(CSquare* square, CAnimationChannel& channel);
    int StripFrames(const std::string& strip);

    CBoardArt& m_art;
    StartTimer m_start;
    KillTimer m_kill;
    Redraw m_redraw;
    bool m_panelChanging = false;
    std::vector<Timed> m_timed;
};
