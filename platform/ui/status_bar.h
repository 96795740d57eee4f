#pragma once
// A status bar along the bottom of its parent: sunken panes of text.
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace plat {

class StatusBar : public Control {
public:
    const char* className() const override { return "StatusBar"; }
    // Made at the bottom of the parent, as tall as a line of text.
    bool createAtBottom(Window& parent, int controlId, unsigned style = 0);
    int preferredHeight() const;
    // Moves back to the parent's bottom edge (after the parent resizes).
    void reposition();

    // The right edge of each pane; -1 runs to the bar's right end.
    void setParts(std::vector<int> rightEdges);
    int parts() const { return static_cast<int>(edges_.size()); }
    void setPaneText(int pane, std::string text);
    std::string paneText(int pane) const;
    Rect paneRect(int pane) const;

protected:
    void defaultColors(ControlColors& c) const override;
    void onPaint(Dc& dc) override;

private:
    std::vector<int> edges_{-1};
    std::vector<std::string> texts_{std::string()};
};

}  // namespace plat
