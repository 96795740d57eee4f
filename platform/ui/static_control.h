#pragma once
// Static text and pictures. Text wraps between words unless CenterImage
// (one line, centred vertically) or NoWrap; "&" marks a mnemonic unless
// NoPrefix. Statics let the mouse through to what lies beneath unless
// Notify is set, which makes a click send bn::Clicked.
#include "platform/gfx/surface.h"
#include "platform/ui/control.h"

namespace plat {

class Static : public Control {
public:
    const char* className() const override { return "Static"; }
    static constexpr unsigned Center = 1u << 0;
    static constexpr unsigned Right = 1u << 1;
    static constexpr unsigned NoPrefix = 1u << 2;
    static constexpr unsigned CenterImage = 1u << 3;
    static constexpr unsigned NoWrap = 1u << 4;
    static constexpr unsigned Notify = 1u << 5;
    static constexpr unsigned EndEllipsis = 1u << 6;

    // A picture static draws its picture instead of text: at the top-left,
    // or centred with CenterImage. With a key colour, pixels of that colour
    // are left out.
    void setPicture(Surface picture, std::optional<ColorRef> key = std::nullopt);
    const Surface& picture() const { return picture_; }

protected:
    void defaultColors(ControlColors& c) const override;
    void onPaint(Dc& dc) override;
    bool isMouseTransparent() const override { return (style() & Notify) == 0; }
    void onLButtonUp(Point p, unsigned keys) override;

private:
    Surface picture_;
    std::optional<ColorRef> key_;
};

}  // namespace plat
