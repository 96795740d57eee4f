/*
 * Counts seconds on a window timer and writes them through a label callback. Start resets the
 * count and sets the timer, each Tick adds one, and Stop or the destructor ends the timer. The
 * window must be set before Start, or no timer runs.
 */
#include "game/duel/wait_counter.h"

#include <cstdio>

#include "platform/core/window.h"

CWaitCounter::CWaitCounter(Label label, std::function<std::string()> opponentName, std::function<void()> bell)
    : m_label(std::move(label)), m_opponentName(std::move(opponentName)), m_bell(std::move(bell)) {}

CWaitCounter::~CWaitCounter() {
    if (m_running && m_window && m_window->exists()) m_window->killTimer(kTimerId);
}

void CWaitCounter::Start() {
    if (m_label) m_label("", false);
    m_seconds = 0;
    m_running = true;
    if (m_window && m_window->exists()) m_window->setTimer(kTimerId, kPeriodMs, [this](std::uintptr_t) { Tick(); });
    if (m_label) m_label("", true);
    if (m_bell) m_bell();
}

void CWaitCounter::Stop() {
    if (m_label) m_label("", false);
    m_seconds = 0;
    m_running = false;
    if (m_window && m_window->exists()) m_window->killTimer(kTimerId);
}

void CWaitCounter::Tick() {
    if (!m_running) return;
    ++m_seconds;
    // The name is asked for at every tick, so a change shows within a second.
    const std::string name = m_opponentName ? m_opponentName() : std::string();
    char text[160];
    std::snprintf(text, sizeof text, "%s has moved: %i", name.c_str(), m_seconds);
    if (m_label) m_label(text, true);
}
