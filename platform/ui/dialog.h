#pragma once
// Dialogs built from layout tables in code: each item names a control id,
// a kind, a rectangle, a style and a text. A dialog runs modally (a nested
// loop until endDialog gives the result) or modelessly, top-level or as a
// child window (a form).
//
// Keys inside a dialog: Tab and Shift+Tab move the focus through the tab
// stops in table order; Enter presses the focused push button, else the
// default button (the DefPush button, else id::Ok); Escape sends id::Cancel.
// A letter that a shown, enabled button's text marks with "&" clicks the
// first such button in tab order; Alt+letter does so always.
// A control that wants one of these keys itself (a multi-line edit wants
// Enter, an edit letters without Alt) gets it instead.
//
// On the headless display, modal dialogs and message boxes are answered by
// the responder (responder.h), which is installed with the first one.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/window.h"
#include "platform/ui/control.h"

namespace plat {

enum class ControlKind { Button, Static, Edit, ListBox, DropDown, RichEdit, ListView, ScrollBar, Slider, Spin, StatusBar };

struct DialogItem {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    Rect rect;  // in the dialog's client area
    unsigned style = 0;
    std::string text;
};

struct DialogTemplate {
    int id = 0;  // names the dialog to the responder
    Size size;   // client size
    std::string caption;
    std::vector<DialogItem> items;
    // Top-level: screen position; child: position in the parent. None:
    // centred on the owner (top-level) or at (0, 0) (child).
    std::optional<Point> position;
    unsigned style = 0;
};

class Dialog : public Window, public ControlColorParent {
public:
    // Style bits of the template.
    static constexpr unsigned Framed = 1u << 0;  // raised frame, and a title bar when there is a caption
    static constexpr unsigned Hidden = 1u << 1;  // modeless: created hidden
    static constexpr unsigned NoActivate = 1u << 2;  // top-level: never takes the keyboard

    explicit Dialog(DialogTemplate t = {});
    ~Dialog() override;

    DialogTemplate& layout() { return template_; }
    const DialogTemplate& layout() const { return template_; }
    int templateId() const { return template_.id; }

    // The control made for an item id, or null.
    Control* item(int controlId) const;
    template <class T>
    T* item(int controlId) const {
        return dynamic_cast<T*>(item(controlId));
    }
    // Makes the dialog use this object for the item id instead of a stock
    // control of the item's kind (a subclass with its own behaviour). The
    // object must outlive the dialog's window. Before creation.
    void bindItem(int controlId, Control& control);

    // Runs modally; the owner (default: the application's main window) is
    // disabled meanwhile. Raised while another modal loop runs, it belongs to
    // that loop's window unless the owner asked for lies in it; a hidden owner
    // (or one still being made) gives way to the modal window or the main
    // window. Returns the endDialog result, or -1 when the window could not be
    // made or was destroyed without a result.
    int doModal(Window* owner = nullptr);
    bool isModal() const { return modal_; }
    // Modeless top-level, shown unless the template says Hidden.
    bool createModeless(Window* owner = nullptr);
    // A child dialog (a form) inside parent.
    bool createChild(Window& parent, int controlId = 0);

    // Modal: ends the loop with result. Modeless: records it and hides.
    void endDialog(int result);
    int result() const { return result_; }
    bool ended() const { return ended_; }

    // The id Enter presses.
    int defaultButtonId() const;
    void setDefaultButtonId(int controlId);
    // Moves the focus to the next (or previous) tab stop.
    void nextTabItem(bool backward = false);
    // Focuses a control; an edit gets its whole text selected.
    void focusItem(Window& control);

    // Hooks for dialogs made without a subclass.
    void setInitHook(std::function<void(Dialog&)> hook) { initHook_ = std::move(hook); }
    // Sees commands before the dialog's own handling; true = handled.
    void setCommandHook(std::function<bool(Dialog&, int controlId, int code)> hook) { commandHook_ = std::move(hook); }
    void setCtlColorHook(std::function<void(Control&, ControlColors&)> hook) { ctlColorHook_ = std::move(hook); }

    // What the responder matches a script's text against.
    virtual std::string responderText() const { return text(); }
    // The answer when nothing else is scripted: what Escape would give.
    virtual int cancelChoice() const { return id::Cancel; }

    void ctlColor(Control& child, ControlColors& colors) override;
    bool preTranslateMessage(Message& m) override;

protected:
    // After the controls exist. True: the focus goes to the first tab stop.
    virtual bool onInitDialog() { return true; }
    virtual void onOK() { endDialog(id::Ok); }
    virtual void onCancel() { endDialog(id::Cancel); }
    bool onCommand(int controlId, int code, WindowHandle sender) override;
    bool onCreate() override;
    void onClose() override { onCancel(); }
    void onPaint(Dc& dc) override;
    // Where the template's client area starts inside the window.
    Point clientOffset() const;

private:
    bool createWindow(WindowKind kind, Window* parent, int controlId);
    std::unique_ptr<Control> makeControl(ControlKind kind) const;
    std::vector<Window*> tabStops() const;
    Window* focusedChild() const;
    void applyPendingFocus();
    bool shownInside(const Window& w) const;

    DialogTemplate template_;
    std::vector<std::unique_ptr<Control>> owned_;
    std::vector<std::pair<int, Control*>> items_;
    std::vector<std::pair<int, Control*>> bound_;
    std::function<void(Dialog&)> initHook_;
    std::function<bool(Dialog&, int, int)> commandHook_;
    std::function<void(Control&, ControlColors&)> ctlColorHook_;
    WindowHandle pendingFocus_ = 0;  // the first tab stop, focused once shown
    int defaultId_ = 0;  // 0: the DefPush button or id::Ok
    int result_ = -1;
    bool ended_ = false;
    bool modal_ = false;
};

}  // namespace plat
