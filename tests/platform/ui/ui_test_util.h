#pragma once
// Shared set-up of the control tests: the headless display, a visible
// top-level window to put controls in, and a responder that starts clean.
#include <gtest/gtest.h>

#include "platform/backend/headless/headless.h"
#include "platform/core/window.h"
#include "platform/ui/control.h"
#include "platform/ui/responder.h"

namespace plat::uitest {

// A plain top-level window with a grey background that records the
// commands its children send.
class Host : public Window {
public:
    struct Command {
        int id;
        int code;
    };
    std::vector<Command> commands;
    struct Scroll {
        MsgId id;
        int code;
        int pos;
        WindowHandle from;
    };
    std::vector<Scroll> scrolls;
    std::function<void(int id, int code)> onCommandHook;

    bool make(Size size = {400, 300}) {
        CreateParams p;
        p.kind = WindowKind::Frame;
        p.rect = Rect::fromXywh(10, 10, size.cx, size.cy);
        p.visible = true;
        if (!create(p)) return false;
        setBackgroundColor(rgb(192, 192, 192));
        return true;
    }
    int count(int id, int code) const {
        int n = 0;
        for (const Command& c : commands) n += c.id == id && c.code == code;
        return n;
    }

protected:
    LResult onAppMessage(MsgId id, WParam w, LParam l) override {
        if (id == msg::HScroll || id == msg::VScroll)
            scrolls.push_back({id, scrollCode(w), scrollPos(w), static_cast<WindowHandle>(l)});
        return 0;
    }
    bool onCommand(int id, int code, WindowHandle) override {
        commands.push_back({id, code});
        if (onCommandHook) onCommandHook(id, code);
        return true;
    }
};

class UiTest : public ::testing::Test {
protected:
    Host host;
    void SetUp() override {
        headless::install({800, 600});
        responder::reset();
        ASSERT_TRUE(host.make());
        pumpPending();
    }
    void TearDown() override {
        host.destroy();
        responder::reset();
        pumpPending();
    }
};

}  // namespace plat::uitest
