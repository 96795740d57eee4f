/*
 * Moves strip pictures along on the board squares, with one timer for a running channel. A start
 * call puts a strip and a starting frame into the square's channel and lists the timer's id with
 * the square; a tick finds the square by that id and asks for a redraw, which comes back to the
 * frame step with the channel's mask. The once flag and the state word belong to the square, not
 * the channel, so the latest start decides how its animations end. The channel's id and the list
 * entry must match, or a tick finds no channel to move.
 */
#include "game/duel/square_animator.h"

#include <algorithm>

#include "game/duel/square_painter.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"

namespace {

constexpr int kStripFrameWidth = 80;
constexpr int kReverseMs = 80;

const char* CastStrip(int kind) {
    // Cast kinds number the terrains differently from the terrain type, so a type has to go
    // through TerrainStrip instead of being passed here.
    switch (kind) {
        case 1: return "squares\\animate\\ani_pine.bmp";
        case 2: return "squares\\animate\\ani_mtn.bmp";
        case 3: return "squares\\animate\\ani_desert.bmp";
        case 4: return "squares\\animate\\ani_wtrs.bmp";
        case 6: return "squares\\animate\\ani_volc.bmp";
        case 8: return "squares\\animate\\ani_swamp.bmp";
        default: return nullptr;
    }
}

const char* TerrainStrip(TerrainType type) {
    switch (type) {
        case kTerrainForest: return CastStrip(1);
        case kTerrainWater: return CastStrip(4);
        case kTerrainMountain: return CastStrip(2);
        case kTerrainDesert: return CastStrip(3);
        case kTerrainVolcano: return CastStrip(6);
        case kTerrainSwamp: return CastStrip(8);
        default: return nullptr;
    }
}

}  // namespace

CSquareAnimator::CSquareAnimator(CBoardArt& art, StartTimer start, KillTimer kill)
    : m_art(art), m_start(std::move(start)), m_kill(std::move(kill)) {}

// Works from the list alone and does not touch the squares. The kills are needed because the tick
// routines hold this object's address.
CSquareAnimator::~CSquareAnimator() {
    for (const Timed& t : m_timed) m_kill(static_cast<std::uintptr_t>(t.id));
}

std::intptr_t CSquareAnimator::NextTimerId() {
    // Static, so animators share one counter and a late tick cannot be taken for a newer
    // animation's.
    static std::intptr_t counter = 105;
    return ++counter;
}

CAnimationChannel* CSquareAnimator::Channel(CSquare* square, int channel) {
    if (!square) return nullptr;
    switch (channel) {
        case kTerrainChannel: return &square->TerrainChannel();
        case kChannelA: return &square->ChannelA();
        case kChannelB: return &square->ChannelB();
        default: return nullptr;
    }
}

int CSquareAnimator::StripFrames(const std::string& strip) {
    // Only whole frames count: a strip 640 wide has 8, and a narrower remainder is dropped.
    return strip.empty() ? 0 : m_art.Picture(strip).GetWidth() / kStripFrameWidth;
}

void CSquareAnimator::Register(CSquare* square, std::intptr_t id, int periodMs) {
    m_timed.push_back({id, square});
    // A zero or negative period becomes 1 ms.
    const unsigned period = static_cast<unsigned>(std::max(periodMs, 1));
    m_start(static_cast<std::uintptr_t>(id), period, [this, id] { OnTimer(static_cast<std::uintptr_t>(id)); });
}

void CSquareAnimator::Unregister(std::intptr_t id) {
    // -1 marks a channel without a timer. An id missing from the list is passed over as well, so a
    // second stop does not kill again.
    if (id == -1) return;
    auto it = std::find_if(m_timed.begin(), m_timed.end(), [id](const Timed& t) { return t.id == id; });
    if (it == m_timed.end()) return;
    m_timed.erase(it);
    m_kill(static_cast<std::uintptr_t>(id));
}

void CSquareAnimator::Halt(CSquare* /*square*/, CAnimationChannel& channel) {
    // The strip and the frame stay as they are, which lets the last picture be drawn after the
    // stop.
    Unregister(channel.timerId);
    channel.timerId = -1;
}

void CSquareAnimator::PlayCastAnimation(CSquare* square, int kind, int periodMs, int word, bool once,
                                        bool thenLoop) {
    if (!square || !square->IsOnBoard()) return;
    CAnimationChannel& channel = square->TerrainChannel();
    // A restart must not leave the old timer ticking with no owner.
    Halt(square, channel);
    // StartTerrainAnimation may have left this set, and the cast would then run backwards.
    channel.reverse = 0;
    square->AnimationOnce() = once ? 1 : 0;
    channel.thenLoop = thenLoop ? 1 : 0;
    square->AnimationState() = once ? 1 : 2;
    // From -1 the first tick lands on frame 0 rather than skipping it.
    channel.frame = -1;
    channel.word = word;
    const char* strip = CastStrip(kind);
    if (!strip) {
        // Nothing will end the animation: no wait may hang on it.
        square->AnimationState() = 0;
        return;
    }
    channel.timerId = NextTimerId();
    channel.strip = strip;
    channel.frameCount = StripFrames(channel.strip);
    Register(square, channel.timerId, periodMs);
}

void CSquareAnimator::StartTerrainAnimation(CSquare* square, const std::function<void()>& wait) {
    if (!square || !square->IsOnBoard()) return;
    const char* strip = TerrainStrip(square->GetTerrainType());
    if (!strip || (square->GetGrid() && square->GetGrid()->IsBusy())) return;
    CAnimationChannel& channel = square->TerrainChannel();
    Halt(square, channel);
    square->AnimationOnce() = 1;
    channel.thenLoop = 0;
    square->AnimationState() = 1;
    channel.timerId = NextTimerId();
    channel.strip = strip;
    channel.reverse = 1;
    channel.frameCount = StripFrames(channel.strip);
    // One past the last frame, so the first tick shows the last one: with 8 frames the ticks give
    // 7 down to 1, and the next tick ends the animation on frame 1. A redraw before the first tick
    // already clamps 8 to 7.
    channel.frame = channel.frameCount;
    Register(square, channel.timerId, kReverseMs);
    // Comes last because the state word must be 1 and the timer running before anyone waits for
    // the end.
    if (wait) wait();
}

void CSquareAnimator::PlayAnimation(CSquare* square, const std::string& file, int channelMask, int periodMs,
                                    int word, bool once) {
    if (!square || !square->IsOnBoard()) return;
    square->AnimationOnce() = once ? 1 : 0;
    square->TerrainChannel().word = word;
    // The terrain channel's mask gives null here too, so its strip and timer cannot be replaced
    // through this call.
    CAnimationChannel* channel = channelMask == kChannelA || channelMask == kChannelB
                                     ? Channel(square, channelMask)
                                     : nullptr;
    if (!channel) return;
    square->AnimationState() = once ? 1 : 2;
    Halt(square, *channel);
    channel->frame = -1;
    channel->timerId = NextTimerId();
    channel->strip = file;
    channel->frameCount = StripFrames(file);
    Register(square, channel->timerId, periodMs);
}

void CSquareAnimator::StopChannel(CSquare* square, int channelMask) {
    CAnimationChannel* channel = Channel(square, channelMask);
    if (!channel) return;
    Halt(square, *channel);
    if (m_redraw) m_redraw(square, 0);
}

void CSquareAnimator::StopTimer(CSquare* square, std::intptr_t timerId) {
    if (!square || timerId == -1) return;
    for (int mask : {kTerrainChannel, kChannelA, kChannelB}) {
        CAnimationChannel* channel = Channel(square, mask);
        // Cleared before the redraw, so that the square is drawn with this channel at rest.
        if (channel->timerId == timerId) channel->timerId = -1;
    }
    Unregister(timerId);
    if (m_redraw) m_redraw(square, 0);
}

bool CSquareAnimator::NextFrame(CSquare* square, int channelMask, bool advance, std::string& strip, int& frame) {
    CAnimationChannel* channel = Channel(square, channelMask);
    if (!channel) return false;
    int f = channel->frame;
    const int n = channel->frameCount;
    const bool reverse = channelMask == kTerrainChannel && channel->reverse != 0;
    if (advance) {
        // Forward with 8 frames, frame 7 is the end: the tick after it loops to 0, or stops and
        // leaves 7 showing. Backwards the end is frame 1.
        const bool atEnd = reverse ? f <= 1 : f >= n - 1;
        if (atEnd) {
            if (!square->AnimationOnce()) {
                f = 0;
            } else if (channel->thenLoop) {
                // The once flag is dropped at the first end, so later ends take the looping branch
                // above.
                square->AnimationOnce() = 0;
                channel->thenLoop = 0;
                square->AnimationState() = 2;
                f = 0;
            } else {
                // The end of a once-animation: the timer goes and the last frame stays.
                Halt(square, *channel);
                square->AnimationState() = 0;
            }
        } else {
            f = reverse ? f - 1 : f + 1;
        }
    } else if (f == -1) {
        f = 0;
    }
    f = std::clamp(f, 0, std::max(n - 1, 0));
    channel->frame = f;
    // Tested after the step, so a once-animation whose strip has no frames still reaches its end
    // and clears the state word.
    if (channel->strip.empty() || n <= 0) return false;
    strip = channel->strip;
    frame = f;
    return true;
}

void CSquareAnimator::OnTimer(std::uintptr_t uid) {
    // Dropped ticks are not made up later; the animation goes on from the frame where it stood.
    if (m_panelChanging) return;
    const auto id = static_cast<std::intptr_t>(uid);
    auto it = std::find_if(m_timed.begin(), m_timed.end(), [id](const Timed& t) { return t.id == id; });
    if (it == m_timed.end()) {
        // A timer nobody owns any more must not tick for the rest of the duel.
        m_kill(uid);
        return;
    }
    // Copied out of the entry now, since the redraw may end the animation and erase that entry
    // from the list.
    CSquare* square = it->square;
    int flags = 0;
    if (id == square->TerrainChannel().timerId) {
        flags = kDrawTerrainTick;
    } else if (id == square->ChannelA().timerId) {
        flags = kDrawChannelATick;
    } else if (id == square->ChannelB().timerId) {
        flags = kDrawChannelBTick;
    }
    if (flags == 0) return;
    if (m_redraw) {
        m_redraw(square, flags);
    } else {
        std::string strip;
        int frame = 0;
        // Without a redraw routine the frame must still move, or a once-animation would not end.
        // The tick flag is passed as the channel mask, so the two sets of constants have to stay
        // equal.
        NextFrame(square, flags, true, strip, frame);
    }
}

void CSquareAnimator::Forget(CSquare* square) {
    for (int mask : {kTerrainChannel, kChannelA, kChannelB}) Halt(square, *Channel(square, mask));
    // Halt has removed the timers the channels know of; this sweep takes entries of the square
    // whose id no channel holds any more.
    std::erase_if(m_timed, [this, square](const Timed& t) {
        if (t.square != square) return false;
        m_kill(static_cast<std::uintptr_t>(t.id));
        return true;
    });
}

// Each pass removes at least the front entry, so the loop ends. Unlike the destructor it writes to
// the squares, which must still exist.
void CSquareAnimator::StopAll() {
    while (!m_timed.empty()) Forget(m_timed.front().square);
}
