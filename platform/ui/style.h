#pragma once
// The classic look: system colours and the raised and sunken edges the
// controls are drawn with.
#include "platform/gfx/dc.h"
#include "platform/gfx/geometry.h"

namespace plat::sys {

inline constexpr ColorRef Face = rgb(192, 192, 192);
inline constexpr ColorRef Light = rgb(223, 223, 223);
inline constexpr ColorRef Highlight = rgb(255, 255, 255);
inline constexpr ColorRef Shadow = rgb(128, 128, 128);
inline constexpr ColorRef DarkShadow = rgb(0, 0, 0);
inline constexpr ColorRef WindowBg = rgb(255, 255, 255);
inline constexpr ColorRef WindowText = rgb(0, 0, 0);
inline constexpr ColorRef GrayText = rgb(128, 128, 128);
inline constexpr ColorRef Selection = rgb(0, 0, 128);
inline constexpr ColorRef SelectionText = rgb(255, 255, 255);
inline constexpr ColorRef InfoBg = rgb(255, 255, 225);
inline constexpr ColorRef InfoText = rgb(0, 0, 0);
inline constexpr ColorRef ScrollTrack = rgb(224, 224, 224);

// Top and left edges in one colour, bottom and right in the other, one
// pixel wide, just inside r.
void edge3d(Dc& dc, const Rect& r, ColorRef topLeft, ColorRef bottomRight);
// Two-pixel raised (buttons) and sunken (fields) edges; return the inside.
Rect raisedEdge(Dc& dc, const Rect& r);
Rect sunkenEdge(Dc& dc, const Rect& r);
// A dotted focus rectangle just inside r.
void focusRect(Dc& dc, const Rect& r, ColorRef color = DarkShadow);
// A small filled arrow (direction 0 up, 1 down, 2 left, 3 right) centred in r.
void arrow(Dc& dc, const Rect& r, int direction, ColorRef color);

}  // namespace plat::sys
