#pragma once
// Answers modal dialogs and message boxes for tests, from a script.
//
// Installed as the loop's modal observer, the responder waits until a modal
// window's loop first goes idle (so it has painted), records it and answers
// it: by the first script that matches its template id or its text, else
// with its cancel choice (what Escape gives; for a message box the Cancel,
// No or OK button). An answer that names one of the dialog's buttons clicks
// that button; when the dialog is still open after a script's action or
// click, it is ended with the answer, so no test ever waits on a dialog.
// On the headless display the first modal dialog installs it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {
class Dialog;
}

namespace plat::responder {

struct Record {
    int dialogId = 0;        // template id; 0 for modal windows that are not dialogs
    std::string text;        // a message box's message, else the window text
    std::string caption;     // the window text
    bool messageBox = false;
    unsigned type = 0;       // message box type bits
    int answer = 0;
};

void install();
void uninstall();
bool installed();
// Installs unless a display other than the headless one runs, or
// setAutoInstall(false) was called.
void installIfHeadless();
void setAutoInstall(bool on);

// Forgets scripts and records.
void reset();

// times < 0: every time.
void answer(int dialogId, int result, int times = 1);
void answerText(std::string textContains, int result, int times = 1);
// Runs the action on the open dialog (it may fill in controls and click
// buttons); a dialog still open afterwards is ended with result, when
// given, else its cancel choice.
void act(int dialogId, std::function<void(Dialog&)> action, std::optional<int> result = std::nullopt, int times = 1);
void actText(std::string textContains, std::function<void(Dialog&)> action, std::optional<int> result = std::nullopt,
             int times = 1);

const std::vector<Record>& records();

}  // namespace plat::responder
