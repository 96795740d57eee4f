#pragma once
// Window messages: a numeric id and two pointer-sized parameters, sent to a
// window by handle. Ids below kFirstAppMessage belong to the layer; the
// programs use ids from kFirstAppMessage up (8024, 0x5FA, ...).
//
// Parameter layouts of the layer's messages:
//   mouse messages      wParam = MouseKeys bits, lParam = packPoint(client point)
//   MouseWheel          wParam = MouseKeys bits | (wheel delta << 16, signed),
//                       lParam = packPoint(screen point)
//   KeyDown, KeyUp      wParam = key code (keys.h), lParam = 1 for an auto-repeat
//   Char                wParam = Unicode code point, lParam = the key held whose press
//                       typed it (0: none)
//   Timer               wParam = timer id
//   Command             wParam = control id | (notify code << 16), lParam = sender handle
//   Size                lParam = packPoint({width, height})
//   Move                lParam = packPoint(top-left in parent coordinates)
//   Show, Enable        wParam = 1 shown/enabled, 0 hidden/disabled
//   SetFocus, KillFocus wParam = the other window's handle (0 = none)
#include <cstdint>

#include "platform/gfx/geometry.h"

namespace plat {

using MsgId = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Identifies a window for as long as it exists; never reused, 0 = none.
// Messages carry handles, so a message for a destroyed window is dropped.
using WindowHandle = std::uint64_t;

struct Message {
    WindowHandle window = 0;  // 0: a message for the application only
    MsgId id = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    std::int64_t time = 0;  // layer clock (ms) when queued
    Point pt;               // cursor position on the screen when queued
};

namespace msg {
inline constexpr MsgId Null = 0x0000;
inline constexpr MsgId Create = 0x0001;
inline constexpr MsgId Destroy = 0x0002;
inline constexpr MsgId Move = 0x0003;
inline constexpr MsgId Size = 0x0005;
inline constexpr MsgId SetFocus = 0x0007;
inline constexpr MsgId KillFocus = 0x0008;
inline constexpr MsgId Enable = 0x000A;
inline constexpr MsgId Paint = 0x000F;
inline constexpr MsgId Close = 0x0010;
inline constexpr MsgId Quit = 0x0012;
inline constexpr MsgId EraseBackground = 0x0014;
inline constexpr MsgId Show = 0x0018;
inline constexpr MsgId KeyDown = 0x0100;
inline constexpr MsgId KeyUp = 0x0101;
inline constexpr MsgId Char = 0x0102;
inline constexpr MsgId Command = 0x0111;
inline constexpr MsgId SysCommand = 0x0112;
inline constexpr MsgId Timer = 0x0113;
inline constexpr MsgId MouseMove = 0x0200;
inline constexpr MsgId LButtonDown = 0x0201;
inline constexpr MsgId LButtonUp = 0x0202;
inline constexpr MsgId LButtonDblClk = 0x0203;
inline constexpr MsgId RButtonDown = 0x0204;
inline constexpr MsgId RButtonUp = 0x0205;
inline constexpr MsgId RButtonDblClk = 0x0206;
inline constexpr MsgId MouseWheel = 0x020A;
inline constexpr MsgId CaptureChanged = 0x0215;
}  // namespace msg

inline constexpr MsgId kFirstAppMessage = 0x0400;

// Bits of the mouse messages' wParam: buttons and modifier keys held.
namespace mousekeys {
inline constexpr unsigned Left = 0x01;
inline constexpr unsigned Right = 0x02;
inline constexpr unsigned Shift = 0x04;
inline constexpr unsigned Control = 0x08;
inline constexpr unsigned Middle = 0x10;
}  // namespace mousekeys

// Client points travel in lParam as two signed 16-bit halves.
constexpr LParam packPoint(Point p) {
    return static_cast<LParam>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.x)) |
                               (static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y)) << 16));
}
constexpr Point unpackPoint(LParam l) {
    auto u = static_cast<std::uint32_t>(l);
    return {static_cast<std::int16_t>(u & 0xFFFF), static_cast<std::int16_t>(u >> 16)};
}
constexpr WParam packCommand(int controlId, int notifyCode) {
    return static_cast<WParam>(static_cast<std::uint16_t>(controlId)) |
           (static_cast<WParam>(static_cast<std::uint16_t>(notifyCode)) << 16);
}

}  // namespace plat
