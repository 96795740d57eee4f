#pragma once
// The opponent's waiting counter: once the opponent's orders are in, a label counts the
// seconds ("NAME has moved: N") until the turn executes. It runs on timer 100 of the duel
// window.
#include <cstdint>
#include <functional>
#include <string>

namespace plat {
class Window;
}

class CWaitCounter {
public:
    static constexpr std::uintptr_t kTimerId = 100;
    static constexpr unsigned kPeriodMs = 1000;
    // Sets the label's text and shows or hides it.
    using Label = std::function<void(const std::string& text, bool shown)>;

    CWaitCounter(Label label, std::function<std::string()> opponentName, std::function<void()> bell = {});
    ~CWaitCounter();
    CWaitCounter(const CWaitCounter&) = delete;
    CWaitCounter& operator=(const CWaitCounter&) = delete;

    // The window whose timer 100 counts; nothing counts without one.
    void SetWindow(plat::Window* window) { m_window = window; }
    // The opponent's orders arrived: the count starts at 0 with the bell.
    void Start();
    // The turn executes: the label hides.
    void Stop();
    // One second more.
    void Tick();
    int GetSeconds() const { return m_seconds; }
    bool IsRunning() const { return m_running; }

private:
    Label m_label;
    std::function<std::string()> m_opponentName;
    std::function<void()> m_bell;
    plat::Window* m_window = nullptr;
    int m_seconds = 0;
    bool m_running = false;
};
