/*
 * Stateless helpers that hand waiting to the platform event loop, place a window, and create a
 * directory or report an unloadable image, telling both the log and the user when something fails.
 */
#include "common/misc_utils.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/log.h"
#include "common/notice.h"
#include "platform/core/event_loop.h"
#include "platform/core/window.h"

namespace QM_Misc {

void PumpMessages() { plat::pumpPending(); }

void WaitPumping(int seconds) {
    if (seconds <= 0) {
        plat::pumpPending();
        return;
    }
    plat::pumpUntil(nullptr, seconds * 1000);
}

// The work area only decides whether to centre; the position comes from the whole screen, so 800 x
// 600 on 1920 x 1080 gives (560, 240).
void CenterInWorkArea(int& x, int& y, int width, int height) {
    const plat::Rect work = plat::workArea();
    if (work.height() >= height) {
        const plat::Size screen = plat::screenSize();
        x = (screen.cx - width) / 2;
        y = (screen.cy - height) / 2;
    } else {
        x = 0;
        y = 0;
    }
}

bool MakePath(const std::filesystem::path& path) {
    std::error_code ec;
    std::string full = std::filesystem::absolute(path, ec).string();
    if (ec) full.clear();
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    // Saved at once, because later library calls may overwrite errno.
    const int err = errno;
    // mkdir gives EEXIST for a plain file too, so only an actual directory counts as success.
    if (err == EEXIST && std::filesystem::is_directory(path, ec)) return true;
    if (err == ENOENT) {
        Log("Error:  Path not found creating " + path.string() + " (" + full + ")", 1);
    } else {
        Log("Error:  Couldn't create " + path.string() + " (" + full + "): " + std::strerror(err), 1);
    }
    ShowNotice("Couldn't find or create " + (full.empty() ? path.string() : full));
    return false;
}

void ImageLoadError(const std::string& path, const std::string& context) {
    const std::string text = "Can't load image " + path;
    ShowNotice(text);
    Log(text + context, 2);
}

}  // namespace QM_Misc
