#include "game/rules/piece_view.h"

#include <algorithm>

#include "common/log.h"
#include "common/registry.h"
#include "game/rules/battle.h"
#include "game/rules/duel_services.h"
#include "game/rules/square.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"
#include "platform/core/window.h"

namespace {

// The longest the running-animation count may stay the same while the wait waits: far
// beyond the longest strip, so only a count that no timer will ever lower reaches it.
constexpr std::int64_t kStuckAnimationMs = 30000;
constexpr int kWaitStepMs = 1000;

CPieceView* g_view = nullptr;

CPieceView& DefaultView() {
    static CPieceView view;
    return view;
}

}  // namespace

CPieceView::~CPieceView() = default;

plat::Window* CPieceView::GetGameWindow() {
    // Never deleted: it may outlive the layer's own state at exit.
    static plat::Window* window = new plat::Window;
    return plat::ensureHiddenTimerWindow(*window) ? window : nullptr;
}

bool CPieceView::SetGameTimer(std::uintptr_t id, unsigned periodMs, std::function<void()> tick) {
    plat::Window* window = GetGameWindow();
    if (!window) return false;
    return window->setTimer(id, periodMs, [tick = std::move(tick)](std::uintptr_t) { tick(); });
}

bool CPieceView::KillGameTimer(std::uintptr_t id) {
    plat::Window* window = GetGameWindow();
    return window && window->killTimer(id);
}

bool CPieceView::HasGameTimer(std::uintptr_t id) {
    plat::Window* window = GetGameWindow();
    return window && window->hasTimer(id);
}

void CPieceView::WaitForAnimations() {
    int last = RunningAnimations();
    // How long the count has stayed the same. A step counts no more than its own time-out:
    // frames that take longer to draw on a busy machine are not a count that never falls.
    std::int64_t unchanged = 0;
    while (RunningAnimations() > 0) {
        plat::Window* window = GetGameWindow();
        if (!window || !window->exists()) break;
        const std::int64_t stepStart = plat::nowMs();
        const plat::PumpResult result =
            plat::pumpUntil([this, last] { return RunningAnimations() != last; }, kWaitStepMs);
        if (result == plat::PumpResult::Quit) break;
        if (RunningAnimations() != last) {
            last = RunningAnimations();
            unchanged = 0;
        } else if ((unchanged += std::min<std::int64_t>(plat::nowMs() - stepStart, kWaitStepMs)) >
                   kStuckAnimationMs) {
            QM_Misc::Log("****GLITCH: board animations never ended; the wait gives up", 2);
            ResetAnimations();
            break;
        }
    }
}

bool CPieceView::IsFastGraphics() { return QM_Misc::GetProfileInt("", "FastGraphics", 0) != 0; }

void CPieceView::OpenCombatPanels(CBattle* battle) {
    if (battle) battle->Start();
}

void CPieceView::DrawSquare(CSquare* square, int /*look*/) {
    if (square) GetDuelServices().RedrawSquare(square);
}

void CPieceView::PlayBounceSound() {
    // Kept for the process: a sound device may be gone before static destructors run.
    static CGameSound* sound = GetDuelServices().LoadSound("WAV_BOINK", 1, 0).release();
    if (sound) sound->Play(0, 0);
}

CPieceView& GetPieceView() { return g_view ? *g_view : DefaultView(); }

void SetPieceView(CPieceView* view) { g_view = view; }
