/*
 * Lays out and paints a row of text panes along the parent's bottom edge. The pane edges and texts
 * sit in two vectors that setParts() keeps at the same length, and paneRect() turns an edge into a
 * rectangle for painting. The bar does not follow its parent by itself: reposition() has to be
 * called after a resize.
 */
#include "platform/ui/status_bar.h"

#include <algorithm>

#include "platform/gfx/text.h"
#include "platform/ui/style.h"

namespace plat {

bool StatusBar::createAtBottom(Window& parent, int controlId, unsigned style) {
    const Rect pc = parent.clientRect();
    const int h = preferredHeight();
    return create(parent, controlId, {0, pc.bottom - h, pc.right, pc.bottom}, style);
}

// The margins in paneRect() and the text inset use 5 of the 8 extra pixels.
int StatusBar::preferredHeight() const { return font().metrics().height + 8; }

void StatusBar::reposition() {
    Window* p = parent();
    if (!p) return;
    const Rect pc = p->clientRect();
    move({0, pc.bottom - preferredHeight(), pc.right, pc.bottom});
}

void StatusBar::defaultColors(ControlColors& c) const {
    c.text = sys::WindowText;
    c.bkColor = sys::Face;
    c.brush = sys::Face;
}

void StatusBar::setParts(std::vector<int> rightEdges) {
    // At least one pane remains. Texts of panes that survive the change are kept.
    if (rightEdges.empty()) rightEdges.push_back(-1);
    edges_ = std::move(rightEdges);
    texts_.resize(edges_.size());
    refresh();
}

void StatusBar::setPaneText(int pane, std::string text) {
    // Text for a pane that does not exist is dropped, so setParts() has to come first.
    if (pane < 0 || pane >= parts()) return;
    texts_[static_cast<std::size_t>(pane)] = std::move(text);
    refresh();
}

std::string StatusBar::paneText(int pane) const {
    return pane >= 0 && pane < parts() ? texts_[static_cast<std::size_t>(pane)] : std::string();
}

Rect StatusBar::paneRect(int pane) const {
    const Rect r = clientRect();
    int left = 0;
    for (int i = 0; i < parts(); ++i) {
        const int e = edges_[static_cast<std::size_t>(i)];
        const int right = e < 0 ? r.right : std::min(e, r.right);
        // With edges 100 and -1 in a bar 300 wide, the panes span 2 to 100 and 104 to 300. An edge
        // too far left gives an empty pane, which onPaint() skips.
        if (i == pane) return Rect{left + 2, 2, std::max(left + 2, right), r.bottom - 1};
        left = right + 2;
    }
    return {};
}

void StatusBar::onPaint(Dc& dc) {
    const ControlColors c = colors();
    paintBackground(dc, c, clientRect());
    dc.save();
    dc.setFont(&font());
    dc.setBkMode(BkMode::Transparent);
    dc.setTextColor(c.text);
    for (int i = 0; i < parts(); ++i) {
        const Rect p = paneRect(i);
        if (p.empty()) continue;
        sys::edge3d(dc, p, sys::Shadow, sys::Highlight);
        drawText(dc, texts_[static_cast<std::size_t>(i)], p.inflate(-3, -1),
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    dc.restore();
}

}  // namespace plat
