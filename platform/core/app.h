#pragma once
// The application object: one per program. The program derives from it,
// constructs one instance and hands it to plat::runApp
// (platform/backend/backend.h), which installs a display and calls run().
#include <string>
#include <vector>

#include "platform/core/message.h"

namespace plat {

class Window;

class App {
public:
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The live instance, or null.
    static App* instance();

    // Start-up; false ends the program (run() returns exitInstance()).
    virtual bool initInstance() { return true; }
    // Exit hook; its result is the program's exit code.
    virtual int exitInstance() { return exitCode_; }
    // Sees every queued message before dispatch, also inside modal loops;
    // true swallows it. The base walks the target window and its ancestors
    // up to the top-level (Window::preTranslateMessage); overrides call it
    // for messages they leave alone.
    virtual bool preTranslateMessage(Message& m);
    // Idle work, called when the queue is empty with count 0, 1, 2, ...
    // until it returns false; the count starts again after the next message.
    virtual bool onIdle(long count);

    // initInstance, the message loop until a quit, exitInstance.
    int run();

    // Destroying the main window posts a quit (exit code 0).
    Window* mainWindow() const;
    void setMainWindow(Window* window);
    // The window the program works in now, which a window made without an owner takes as its
    // owner: the main window unless the program says otherwise.
    virtual Window* activeWindow() { return mainWindow(); }

    const std::vector<std::string>& args() const { return args_; }
    void setArgs(std::vector<std::string> args) { args_ = std::move(args); }

protected:
    int exitCode_ = 0;  // the quit code after run's loop

private:
    WindowHandle main_ = 0;
    std::vector<std::string> args_;
};

}  // namespace plat
