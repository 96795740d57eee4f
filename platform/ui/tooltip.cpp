/*
 * Decides when a tip appears and where. A relayed mouse move looks up the tool under the point:
 * entering one starts a timer, or shows the tip at once if another was up. popUp then sizes,
 * places and shows the window, and a second timer or pop hides it. The steps share current_, an
 * index into tools_, while suppressed_ and active_ can each hold a tip back.
 */
#include "platform/ui/tooltip.h"

#include <algorithm>

#include "platform/core/input.h"
#include "platform/gfx/text.h"
#include "platform/ui/control.h"
#include "platform/ui/style.h"

namespace plat {

namespace {
constexpr std::uintptr_t kShowTimer = 1;
constexpr std::uintptr_t kPopTimer = 2;
constexpr int kPad = 3;
}  // namespace

bool ToolTip::create(Window& owner) {
    CreateParams p;
    p.kind = WindowKind::Popup;
    p.parent = owner.topLevel();
    p.rect = Rect::fromXywh(0, 0, 1, 1);
    p.topmost = true;
    p.noActivate = true;
    return Window::create(p);
}

ToolTip::Tool* ToolTip::find(WindowHandle window, int toolId) {
    for (Tool& t : tools_)
        if (t.window == window && t.id == toolId) return &t;
    return nullptr;
}

void ToolTip::addTool(Window& window, int toolId, const Rect& area, std::string text) {
    // Window and id together name a tool, so adding the same pair again replaces its area and
    // text.
    if (Tool* t = find(window.handle(), toolId)) {
        t->area = area;
        t->text = std::move(text);
        return;
    }
    tools_.push_back({window.handle(), toolId, area, std::move(text)});
}

void ToolTip::setToolRect(Window& window, int toolId, const Rect& area) {
    if (Tool* t = find(window.handle(), toolId)) t->area = area;
}

void ToolTip::updateTipText(Window& window, int toolId, std::string text) {
    Tool* t = find(window.handle(), toolId);
    if (!t) return;
    t->text = std::move(text);
    // Comparing entries as well as ids tells apart tools of different windows that share an id.
    if (showing() && shownTool_ == toolId && current_ >= 0 && &tools_[static_cast<std::size_t>(current_)] == t) popUp();
}

void ToolTip::delTool(Window& window, int toolId) {
    for (std::size_t i = 0; i < tools_.size(); ++i) {
        if (tools_[i].window != window.handle() || tools_[i].id != toolId) continue;
        if (current_ == static_cast<int>(i)) pop();
        tools_.erase(tools_.begin() + static_cast<std::ptrdiff_t>(i));
        // Erasing shifts the later indexes, so current_ is forgotten and the next mouse move looks
        // it up anew.
        current_ = -1;
        return;
    }
}

void ToolTip::activate(bool active) {
    active_ = active;
    if (!active) pop();
}

int ToolTip::toolAt(WindowHandle window, Point p) const {
    for (std::size_t i = 0; i < tools_.size(); ++i)
        if (tools_[i].window == window && tools_[i].area.contains(p)) return static_cast<int>(i);
    return -1;
}

void ToolTip::relayEvent(Window& window, MsgId id, Point clientPoint) {
    if (!exists()) return;
    const int tool = toolAt(window.handle(), clientPoint);
    if (id != msg::MouseMove) {
        // A press or release hides the tip until the mouse moves off the tool.
        pop();
        suppressed_ = tool >= 0;
        current_ = tool;
        return;
    }
    // After a press current_ is already this tool, so moves within it stop here and suppressed_
    // stays set.
    if (tool == current_) return;
    // Must be read before pop, which hides the tip.
    const bool wasShowing = showing();
    pop();
    current_ = tool;
    suppressed_ = false;
    if (tool < 0 || !active_) return;
    if (wasShowing) popUp();  // moving from tool to tool shows at once
    else setTimer(kShowTimer, kInitialMs);
}

void ToolTip::pop() {
    killTimer(kShowTimer);
    killTimer(kPopTimer);
    if (showing()) hide();
    shownTool_ = -1;
}

void ToolTip::popUp() {
    killTimer(kShowTimer);
    if (current_ < 0 || suppressed_ || !active_) return;
    const Tool& t = tools_[static_cast<std::size_t>(current_)];
    if (!Window::fromHandle(t.window) || t.text.empty()) return;
    const Size ext = textExtent(controlFont(), t.text);
    const Size size{ext.cx + 2 * kPad + 2, ext.cy + 2 * kPad};
    Point at = cursorPos() + Point{0, 20};
    const Rect work = workArea();
    // The inner max covers a tip wider than the work area: std::clamp needs its upper bound no
    // lower than its lower one.
    at.x = std::clamp(at.x, work.left, std::max(work.left, work.right - size.cx));
    // With the cursor at y 1050, a tip 22 high and a work area ending at 1080, 1070 + 22 is too
    // low, so the tip goes above, to 1050 - 22 - 2 = 1026.
    if (at.y + size.cy > work.bottom) at.y = cursorPos().y - size.cy - 2;
    move(Rect::fromXywh(at.x, at.y, size.cx, size.cy));
    setText(t.text);
    shownTool_ = t.id;
    show(true);
    setTimer(kPopTimer, kAutoPopMs);
}

void ToolTip::onTimer(std::uintptr_t id) {
    if (id == kShowTimer) popUp();
    else if (id == kPopTimer) pop();
}

void ToolTip::onPaint(Dc& dc) {
    const Rect r = clientRect();
    dc.fillRect(r, sys::InfoBg);
    dc.frameRect(r, sys::DarkShadow);
    dc.setFont(&controlFont());
    dc.setBkMode(BkMode::Transparent);
    dc.setTextColor(sys::InfoText);
    drawText(dc, text(), r.inflate(-kPad, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace plat
