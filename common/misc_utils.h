#pragma once
// Process-wide helpers around the event loop, the screen and the file system.
#include <filesystem>
#include <string>

namespace QM_Misc {

// Handles every waiting message (a quit stays pending for the outer loop), then runs
// the application's idle processing until it has nothing more to do.
void PumpMessages();

// Pumps messages, waiting between them, for the given number of seconds. Returns early
// when a quit is pending.
void WaitPumping(int seconds);

// Where a window of the size sits centred on the screen; (0, 0) when the work area is
// less tall than the window.
void CenterInWorkArea(int& x, int& y, int width, int height);

// Creates one directory (its parent must exist). True when the directory exists
// afterwards; otherwise the failure is logged, the user is told "Couldn't find or create "
// with the full path, and the result is false.
bool MakePath(const std::filesystem::path& path);

// Tells the user "Can't load image <path>" and logs it, followed by the context, at
// level 2.
void ImageLoadError(const std::string& path, const std::string& context);

}  // namespace QM_Misc
