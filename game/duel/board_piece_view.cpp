/*
 * Passes the rules' drawing and animation calls on to a square animator and a square painter,
 * which depend on each other: the painter is built with the animator, and animation ticks draw
 * through the painter. Calls about creatures and combat go to the creature panels when these are
 * set; otherwise they do nothing, return null or fall back to the base class.
 */
#include "game/duel/board_piece_view.h"

#include "game/duel/creature_panels.h"
#include "game/rules/duel_services.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "platform/core/event_loop.h"

CBoardPieceView::CBoardPieceView(CDIB& board, CBoardArt& art)
    : m_animator(
          art,
          [this](std::uintptr_t id, unsigned periodMs, std::function<void()> tick) {
              return SetGameTimer(id, periodMs, std::move(tick));
          },
          [this](std::uintptr_t id) { return KillGameTimer(id); }),
      m_painter(board, art, m_animator) {
    // Set in the body, when the painter already exists; the animator is built before it.
    m_animator.SetRedraw([this](CSquare* square, int flags) { m_painter.Draw(square, flags); });
}

// The redraw callback goes first, so stopping the animations cannot draw through this view while
// it is being destroyed.
CBoardPieceView::~CBoardPieceView() {
    m_animator.SetRedraw({});
    m_animator.StopAll();
}

void CBoardPieceView::PlayCastAnimation(CSquare* square, int kind, int periodMs) {
    // Terrain casts play once and then keep their last frame.
    m_animator.PlayCastAnimation(square, kind, periodMs, 0, true, false);
}

void CBoardPieceView::StopSquareAnimation(CSquare* square, int channel) { m_animator.StopChannel(square, channel); }

void CBoardPieceView::StartTerrainAnimation(CSquare* square, bool wait) {
    std::function<void()> waiter;
    // The waiter stays empty without a square or when no wait is asked for. It holds the bare
    // square pointer, so the square must outlive it.
    if (wait && square) waiter = [square] { WaitForAnimation(square->AnimationState()); };
    m_animator.StartTerrainAnimation(square, waiter);
}

void CBoardPieceView::DrawSquare(CSquare* square, int look) { m_painter.Draw(square, look); }

bool CBoardPieceView::PumpForWait() {
    // With no timer running nothing could finish the animation, so false ends a wait that might
    // otherwise never return.
    if (plat::quitPending() || m_animator.RunningTimers() == 0) return false;
    return plat::pumpOnce(100);
}

// ---- The creature bar and the combat panel ----

std::unique_ptr<CPicture> CBoardPieceView::MakeMinionPicture(CCreature* creature, int mode) {
    // Callers must accept null, the answer while no panels are set.
    return m_creaturePanels ? m_creaturePanels->MakeMinionPicture(creature, mode) : nullptr;
}

void CBoardPieceView::ShowCreatureFrame(CCreature* creature, int frame) {
    if (m_creaturePanels) m_creaturePanels->ShowCreatureFrame(creature, frame);
}

void CBoardPieceView::StopCreatureAnimation(CCreature* creature) {
    if (m_creaturePanels) m_creaturePanels->StopCreatureAnimation(creature);
}

int CBoardPieceView::BarShowing(CGroup* group) {
    return m_creaturePanels ? m_creaturePanels->BarShowing(group) : CPieceView::BarShowing(group);
}

void CBoardPieceView::OpenCombatPanels(CBattle* battle) {
    if (m_creaturePanels) {
        m_creaturePanels->OpenCombatPanels(battle);
    } else {
        CPieceView::OpenCombatPanels(battle);
    }
}

void CBoardPieceView::HideBattleGroups(CGroup* a, CGroup* b) {
    if (m_creaturePanels) m_creaturePanels->HideBattleGroups(a, b);
}
