#pragma once
// The base of the standard controls: a child window with a control id, a
// style, a font and colours, drawn by the layer in a plain classic look.
//
// Colours. Before each paint a control works out its colours: its kind's
// defaults, then the parent's say (a parent that is a ControlColorParent),
// then the control's own onCtlColor (subclasses), then the colouring hook
// set on it. A hollow brush (no brush) leaves the background unpainted, so
// the parent's picture shows through; such a control repaints its parent's
// area beneath it whenever it changes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/window.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/font.h"

namespace plat {

class Control;

struct ControlColors {
    ColorRef text = rgb(0, 0, 0);
    BkMode bkMode = BkMode::Opaque;
    ColorRef bkColor = rgb(255, 255, 255);
    std::optional<ColorRef> brush = rgb(255, 255, 255);  // none: hollow
};

// A window whose children ask it for their colours.
class ControlColorParent {
public:
    virtual ~ControlColorParent() = default;
    virtual void ctlColor(Control& child, ControlColors& colors) = 0;
};

// Dialog result and command ids.
namespace id {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace id

// Notification codes carried by Command messages from the controls.
namespace bn {
inline constexpr int Clicked = 0;
inline constexpr int DoubleClicked = 5;
}  // namespace bn
namespace en {
inline constexpr int SetFocus = 0x100;
inline constexpr int KillFocus = 0x200;
inline constexpr int Change = 0x300;
inline constexpr int MaxText = 0x501;
}  // namespace en
namespace lbn {
inline constexpr int SelChange = 1;
inline constexpr int DblClk = 2;
}  // namespace lbn
namespace cbn {
inline constexpr int SelChange = 1;
inline constexpr int DropDown = 7;
inline constexpr int CloseUp = 8;
}  // namespace cbn
namespace lvn {
inline constexpr int Click = 1;        // a left click on the control
inline constexpr int DblClk = 2;       // a double click
inline constexpr int ItemChanged = 3;  // the selection changed
}  // namespace lvn

// Scroll messages that scroll bars, sliders and spins send their owner:
// wParam = code | (position << 16), lParam = the sender's handle.
namespace msg {
inline constexpr MsgId HScroll = 0x0114;
inline constexpr MsgId VScroll = 0x0115;
}  // namespace msg
namespace sb {
inline constexpr int LineUp = 0;  // also line left
inline constexpr int LineDown = 1;
inline constexpr int PageUp = 2;
inline constexpr int PageDown = 3;
inline constexpr int ThumbPosition = 4;
inline constexpr int ThumbTrack = 5;
inline constexpr int Top = 6;
inline constexpr int Bottom = 7;
inline constexpr int EndScroll = 8;
}  // namespace sb
constexpr int scrollCode(WParam w) { return static_cast<int>(w & 0xFFFF); }
constexpr int scrollPos(WParam w) { return static_cast<std::int16_t>(static_cast<std::uint16_t>((w >> 16) & 0xFFFF)); }

// The font controls use unless given one.
const Font& controlFont();

class Control : public Window {
public:
    // Style bits every control takes; each kind adds its own in the low bits.
    static constexpr unsigned Hidden = 1u << 31;
    static constexpr unsigned Disabled = 1u << 30;
    static constexpr unsigned TabStop = 1u << 29;
    static constexpr unsigned Border = 1u << 28;  // a sunken classic border
    static constexpr unsigned VScroll = 1u << 27;
    static constexpr unsigned HScroll = 1u << 26;
    // Dialog items of kinds that take the focus are tab stops unless they
    // carry NoTabStop.
    static constexpr unsigned NoTabStop = 1u << 25;

    using Window::create;
    // Creates the control as a child of parent; visible unless Hidden.
    bool create(Window& parent, int controlId, const Rect& rect, unsigned style = 0, std::string_view text = {});

    unsigned style() const { return style_; }
    void setStyle(unsigned style);

    void setText(std::string text);

    void setFont(const Font* font);
    const Font& font() const { return font_ ? *font_ : controlFont(); }

    using ColorHook = std::function<void(Control&, ControlColors&)>;
    void setColorHook(ColorHook hook);
    // The colours the next paint uses.
    ControlColors colors();

    // True when the control handles this key itself, so a dialog does not
    // use it for Tab, Enter, Escape or a button's "&" letter.
    virtual bool wantsKey(int key) const;
    // The dialog default button's look.
    virtual bool isDefaultButton() const { return false; }
    virtual void setDefaultButton(bool) {}

    // Invalidates the control, and the parent's area beneath when the
    // background is hollow.
    void refresh();

protected:
    // Defaults of the kind; the base gives black on white.
    virtual void defaultColors(ControlColors&) const {}
    // The control's own say, after the parent's.
    virtual void onCtlColor(ControlColors&) {}
    // Called once the window exists and the style is set.
    virtual void onCreateControl() {}
    // Kinds that tell double clicks from two clicks say so.
    virtual bool takesDoubleClicks() const { return false; }

    bool onCreate() override;
    bool onEraseBackground(Dc&) override { return true; }  // painting covers it
    // Paints the background with the brush (hollow: nothing).
    void paintBackground(Dc& dc, const ControlColors& c, const Rect& r);
    // A sunken border when the style asks for one; returns the inner area.
    Rect paintBorder(Dc& dc);

private:
    unsigned style_ = 0;
    const Font* font_ = nullptr;
    ColorHook hook_;
};

}  // namespace plat
