#pragma once
// The clipboard's text. Inside the program it is kept here; a backend that
// can reach the desktop's clipboard installs a provider for it.
#include <functional>
#include <string>

namespace plat {

std::string clipboardText();
void setClipboardText(const std::string& utf8);

struct ClipboardProvider {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
};
// An empty provider goes back to the in-program clipboard.
void setClipboardProvider(ClipboardProvider provider);

}  // namespace plat
