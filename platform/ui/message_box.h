#pragma once
// The standard message box: a framed dialog with an icon, the text and a
// row of buttons; returns the id of the button that closed it.
//
// Every box is offered first to the message-box hook, which a program may
// set to show boxes in its own style; a hook that returns no value leaves
// the box to the standard one.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/dialog.h"

namespace plat {

namespace mb {
inline constexpr unsigned Ok = 0x0;
inline constexpr unsigned OkCancel = 0x1;
inline constexpr unsigned YesNoCancel = 0x3;
inline constexpr unsigned YesNo = 0x4;
inline constexpr unsigned ButtonMask = 0xF;
inline constexpr unsigned IconStop = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconWarning = 0x30;
inline constexpr unsigned IconInformation = 0x40;
inline constexpr unsigned IconMask = 0xF0;
inline constexpr unsigned DefButton2 = 0x100;
inline constexpr unsigned DefButton3 = 0x200;
}  // namespace mb

// The template id of standard message boxes, for the responder.
inline constexpr int kMessageBoxId = 0x7F00;

int messageBox(Window* owner, std::string_view text, std::string_view caption = {}, unsigned type = mb::Ok);
// The standard box itself, never offered to the hook: for the hook's own fallback, and for
// boxes that must not take the program's style.
int standardMessageBox(Window* owner, std::string_view text, std::string_view caption = {}, unsigned type = mb::Ok);

using MessageBoxHook =
    std::function<std::optional<int>(Window* owner, std::string_view text, std::string_view caption, unsigned type)>;
// Returns the previous hook.
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

class MessageBoxDialog : public Dialog {
public:
    MessageBoxDialog(std::string_view text, std::string_view caption, unsigned type);
    unsigned type() const { return type_; }
    const std::string& message() const { return message_; }
    std::string responderText() const override { return message_; }
    // Escape's answer: Cancel when there is a Cancel button, OK on an OK
    // box, No on a Yes/No box.
    int cancelChoice() const override;

protected:
    bool onInitDialog() override;
    void onCancel() override;
    bool onCommand(int controlId, int code, WindowHandle sender) override;
    void onPaint(Dc& dc) override;

private:
    std::string message_;
    unsigned type_;
    Rect textRect_;
    Rect iconRect_;
};

// Draws one of the message box icons (mb::Icon...) in a 32 x 32 square at
// the top-left corner of r.
void drawMessageIcon(Dc& dc, Point at, unsigned icon);

}  // namespace plat
