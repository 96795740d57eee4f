#pragma once
// Tool tips: a small topmost popup that shows a tool's text when the mouse
// rests on the tool's area. The windows holding the tools relay their
// mouse messages (relayEvent); a press hides the tip until the mouse
// leaves the tool.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/window.h"

namespace plat {

class ToolTip : public Window {
public:
    const char* className() const override { return "ToolTip"; }
    static constexpr unsigned kInitialMs = 500;
    static constexpr unsigned kAutoPopMs = 5000;

    // A tip belonging to the owner's top-level window.
    bool create(Window& owner);

    // area in the tool window's client coordinates.
    void addTool(Window& window, int toolId, const Rect& area, std::string text);
    void setToolRect(Window& window, int toolId, const Rect& area);
    void updateTipText(Window& window, int toolId, std::string text);
    void delTool(Window& window, int toolId);
    void activate(bool active);

    // A mouse message of a tool window (msg::MouseMove, button messages).
    void relayEvent(Window& window, MsgId id, Point clientPoint);

    bool showing() const { return isShownFlag(); }
    // The tool whose tip shows, or -1.
    int shownTool() const { return showing() ? shownTool_ : -1; }

protected:
    void onPaint(Dc& dc) override;
    void onTimer(std::uintptr_t id) override;
    bool isMouseTransparent() const override { return true; }
    // The tip steps aside when the mouse reaches it.
    void onMouseMove(Point, unsigned) override { pop(); }
    void onLButtonDown(Point, unsigned) override { pop(); }

private:
    struct Tool {
        WindowHandle window;
        int id;
        Rect area;
        std::string text;
    };
    Tool* find(WindowHandle window, int toolId);
    int toolAt(WindowHandle window, Point p) const;
    void pop();
    void popUp();

    std::vector<Tool> tools_;
    bool active_ = true;
    int current_ = -1;        // index of the tool under the mouse
    int shownTool_ = -1;
    bool suppressed_ = false;  // after a press, until the mouse leaves the tool
};

}  // namespace plat
