/*
 * Turns a message, a caption and a set of type bits into a modal box and a button id. messageBox
 * offers the request to a replaceable hook and falls through to standardMessageBox, whose dialog
 * measures the text and places icon, text and buttons once, in its constructor; painting then
 * works from the stored rectangles. The switches over the button bits in buttonsOf, cancelChoice
 * and onCancel have to stay in step, so a new button set must be considered in all of them.
 */
#include "platform/ui/message_box.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/text.h"
#include "platform/ui/button.h"
#include "platform/ui/responder.h"
#include "platform/ui/style.h"

namespace plat {

namespace {

constexpr int kMargin = 12;
constexpr int kIcon = 32;
constexpr int kMaxTextWidth = 320;
constexpr int kButtonW = 75;
constexpr int kButtonH = 23;
constexpr int kButtonGap = 6;

struct ButtonSpec {
    int id;
    const char* text;
};

// The order is left to right, and the constructor picks the default button by index into this
// list. Bits without a case, such as 0x6, get a single OK button.
std::vector<ButtonSpec> buttonsOf(unsigned type) {
    switch (type & mb::ButtonMask) {
        case mb::OkCancel: return {{id::Ok, "OK"}, {id::Cancel, "Cancel"}};
        case 0x2: return {{id::Abort, "&Abort"}, {id::Retry, "&Retry"}, {id::Ignore, "&Ignore"}};
        case mb::YesNoCancel: return {{id::Yes, "&Yes"}, {id::No, "&No"}, {id::Cancel, "Cancel"}};
        case mb::YesNo: return {{id::Yes, "&Yes"}, {id::No, "&No"}};
        case 0x5: return {{id::Retry, "&Retry"}, {id::Cancel, "Cancel"}};
        default: return {{id::Ok, "OK"}};
    }
}

// A local static is built on first use, so a hook can be set even while other globals are still
// being initialised.
MessageBoxHook& hookSlot() {
    static MessageBoxHook h;
    return h;
}

// Rows of a filled circle of diameter d at (x, y).
void fillCircle(Dc& dc, int x, int y, int d, ColorRef c) {
    // Each row is sampled at its centre. For d = 32 the top row has dy = -15.5 and half =
    // sqrt(15.75), about 3.97, so it runs from x + 12 to x + 20.
    const double r = d / 2.0;
    for (int row = 0; row < d; ++row) {
        const double dy = row + 0.5 - r;
        const double half = std::sqrt(std::max(0.0, r * r - dy * dy));
        const int x0 = x + static_cast<int>(std::lround(r - half));
        const int x1 = x + static_cast<int>(std::lround(r + half));
        dc.fillRect({x0, y + row, x1, y + row + 1}, c);
    }
}

}  // namespace

void drawMessageIcon(Dc& dc, Point at, unsigned icon) {
    // Built on the first call and kept for good, so all icons share one font.
    static const Font* glyphFont = new Font(Font::kDefaultFace, 24, Font::kBold);
    const Rect box = Rect::fromXywh(at.x, at.y, kIcon, kIcon);
    const char* glyph = nullptr;
    ColorRef glyphColor = rgb(255, 255, 255);
    switch (icon & mb::IconMask) {
        case mb::IconStop:
            fillCircle(dc, at.x, at.y, kIcon, rgb(128, 0, 0));
            // One pixel in and two smaller, this circle leaves a one-pixel rim of the darker one.
            fillCircle(dc, at.x + 1, at.y + 1, kIcon - 2, rgb(255, 0, 0));
            glyph = "X";
            break;
        case mb::IconQuestion:
        case mb::IconInformation:
            fillCircle(dc, at.x, at.y, kIcon, rgb(0, 0, 0));
            fillCircle(dc, at.x + 1, at.y + 1, kIcon - 2, rgb(255, 255, 255));
            glyph = (icon & mb::IconMask) == mb::IconQuestion ? "?" : "i";
            glyphColor = rgb(0, 0, 255);
            break;
        case mb::IconWarning:
            for (int row = 0; row < kIcon - 2; ++row) {
                // The triangle grows by a pixel on each side every second row: row 0 has half = 1,
                // two pixels wide, and row 29 has half = 16, the full 32.
                const int half = (row + 1) / 2 + 1;
                dc.fillRect({at.x + kIcon / 2 - half, at.y + 1 + row, at.x + kIcon / 2 + half, at.y + 2 + row}, rgb(0, 0, 0));
                // Yellow starts at row 3, where half reaches 3, and leaves two black pixels on
                // either side.
                if (row > 1 && half > 2)
                    dc.fillRect({at.x + kIcon / 2 - half + 2, at.y + 1 + row, at.x + kIcon / 2 + half - 2, at.y + 2 + row},
                                rgb(255, 255, 0));
            }
            glyph = "!";
            glyphColor = rgb(0, 0, 0);
            break;
        // Leaving before save() keeps save and restore paired.
        default: return;
    }
    dc.save();
    dc.setFont(glyphFont);
    dc.setBkMode(BkMode::Transparent);
    dc.setTextColor(glyphColor);
    Rect r = box;
    // Centring halves the shift, so the mark sits 2 pixels lower, where the triangle is wider.
    if ((icon & mb::IconMask) == mb::IconWarning) r.top += 4;
    drawText(dc, glyph, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.restore();
}

MessageBoxDialog::MessageBoxDialog(std::string_view text, std::string_view caption, unsigned type)
    : message_(text), type_(type) {
    const Font& font = controlFont();
    const bool icon = (type & mb::IconMask) != 0;
    const int textLeft = kMargin + (icon ? kIcon + kMargin : 0);
    // This only measures. onPaint has to draw with the same font, word breaking and prefix flags,
    // or the lines would no longer fit textRect_.
    const TextLayout lay =
        layoutText(font, message_, Rect{0, 0, kMaxTextWidth, 0}, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const int textW = std::max(lay.bounds.width(), 1);
    // Empty text still takes the height of one line.
    const int textH = std::max(lay.result, font.metrics().height);
    const int bodyH = std::max(textH, icon ? kIcon : 0);
    const auto buttons = buttonsOf(type);
    const int rowW = static_cast<int>(buttons.size()) * kButtonW + static_cast<int>(buttons.size() - 1) * kButtonGap;
    // Three buttons need 3 * 75 + 2 * 6 = 237 pixels, 261 with the margins. A lone OK needs only
    // 99, so with short text the minimum of 160 applies.
    const int width = std::max({textLeft + textW + kMargin, rowW + 2 * kMargin, 160});
    const int height = kMargin + bodyH + kMargin + kButtonH + kMargin;
    iconRect_ = icon ? Rect::fromXywh(kMargin, kMargin, kIcon, kIcon) : Rect{};
    // Text lower than the icon is centred beside it: a height of 13 puts its top at 12 + (32 - 13)
    // / 2 = 21.
    textRect_ = Rect::fromXywh(textLeft, kMargin + (bodyH - textH) / 2, textW, textH);

    std::size_t def = 0;
    if ((type & 0xF00) == mb::DefButton2) def = 1;
    if ((type & 0xF00) == mb::DefButton3) def = 2;
    // A default past the end of the row, such as DefButton3 on a Yes/No box, falls back to the
    // first button.
    if (def >= buttons.size()) def = 0;
    DialogTemplate t;
    t.id = kMessageBoxId;
    t.caption = std::string(caption);
    t.size = {width, height};
    t.style = Framed;
    int x = (width - rowW) / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        t.items.push_back({buttons[i].id, ControlKind::Button, Rect::fromXywh(x, kMargin + bodyH + kMargin, kButtonW, kButtonH),
                           i == def ? Button::DefPush : 0u, buttons[i].text});
        x += kButtonW + kButtonGap;
    }
    layout() = std::move(t);
}

bool MessageBoxDialog::onInitDialog() {
    // The default button starts with the focus, so Enter and Space press it.
    if (Control* def = item(defaultButtonId())) {
        def->setFocus();
        return false;
    }
    return true;
}

// The result is always a button that buttonsOf lists for the same bits. It also covers the sets
// for which onCancel does nothing, because standardMessageBox and the responder need an answer
// there too.
int MessageBoxDialog::cancelChoice() const {
    switch (type_ & mb::ButtonMask) {
        case mb::OkCancel:
        case mb::YesNoCancel:
        case 0x5: return id::Cancel;
        case mb::YesNo: return id::No;
        case 0x2: return id::Ignore;
        default: return id::Ok;
    }
}

void MessageBoxDialog::onCancel() {
    // Escape answers only where the box has a way out.
    switch (type_ & mb::ButtonMask) {
        case mb::YesNo:
        case 0x2: return;
        default: endDialog(cancelChoice());
    }
}

bool MessageBoxDialog::onCommand(int controlId, int code, WindowHandle sender) {
    if (code == bn::Clicked && item(controlId)) {
        // The Cancel button takes the same path as Escape. A click whose id has no control in this
        // box goes to the base class instead.
        if (controlId == id::Cancel) onCancel();
        else endDialog(controlId);
        return true;
    }
    return Dialog::onCommand(controlId, code, sender);
}

void MessageBoxDialog::onPaint(Dc& dc) {
    Dialog::onPaint(dc);
    // The rectangles are stored without the client offset, so it is added at each paint.
    const Point off = clientOffset();
    if (!iconRect_.empty()) drawMessageIcon(dc, iconRect_.topLeft() + off, type_);
    dc.save();
    dc.setFont(&controlFont());
    dc.setBkMode(BkMode::Transparent);
    dc.setTextColor(sys::WindowText);
    drawText(dc, message_, textRect_.offset(off.x, off.y), DT_WORDBREAK | DT_NOPREFIX);
    dc.restore();
}

MessageBoxHook setMessageBoxHook(MessageBoxHook hook) {
    MessageBoxHook old = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return old;
}

int messageBox(Window* owner, std::string_view text, std::string_view caption, unsigned type) {
    // The copy keeps the callable alive if the hook replaces itself through setMessageBoxHook
    // while it runs.
    if (MessageBoxHook hook = hookSlot()) {
        if (std::optional<int> r = hook(owner, text, caption, type)) return *r;
    }
    return standardMessageBox(owner, text, caption, type);
}

int standardMessageBox(Window* owner, std::string_view text, std::string_view caption, unsigned type) {
    MessageBoxDialog box(text, caption, type);
    const int r = box.doModal(owner);
    // A negative result from doModal becomes the cancel choice, so a Yes/No caller gets No.
    return r < 0 ? box.cancelChoice() : r;
}

}  // namespace plat
