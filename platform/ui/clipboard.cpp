/*
 * Reads and writes clipboard text through an installed provider, or through a string held in the
 * process. The two halves are chosen separately, so a provider with only one function leaves the
 * other direction on that string.
 */
#include "platform/ui/clipboard.h"

namespace plat {

namespace {
struct Clipboard {
    std::string text;
    ClipboardProvider provider;
};
Clipboard& board() {
    static Clipboard c;
    return c;
}
}  // namespace

std::string clipboardText() {
    Clipboard& c = board();
    return c.provider.get ? c.provider.get() : c.text;
}

void setClipboardText(const std::string& utf8) {
    Clipboard& c = board();
    if (c.provider.set) c.provider.set(utf8);
    else c.text = utf8;
}

void setClipboardProvider(ClipboardProvider provider) { board().provider = std::move(provider); }

}  // namespace plat
