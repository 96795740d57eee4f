#pragma once
// Help pages and the web server's pages, opened in the user's web browser.
//
// The browser is started with the address as its only argument, never through a shell;
// only http and https addresses and existing local files are opened.
#include <functional>
#include <string>

namespace plat {
class Window;
}

namespace QM_Misc {

// The path of a page. Local: "<current directory>/Help/<page>.htm". Server:
// "config/<product>/urls?<page>[&login=<player>][&status1=<n>]", with the player's name
// percent-encoded and n = DocVersion / 100 + 125 when the profile's "DocVersion" is not 0.
std::string BuildPagePath(const std::string& page, bool local);

// Opens a local path as it is, or an address on the web: a leading "http://" and then one
// "/" are dropped, and with useServer the path is put behind web server 0. Shows the wait
// cursor meanwhile. False when the browser could not be started.
bool OpenURL(const std::string& path, bool local, bool useServer);
bool OpenHelpPage(const std::string& page, bool local);

// Shows the short-lived connection picture (when a program installed one) and opens the
// address in the browser.
bool ShowURL(const std::string& url);
// showCommand is kept for the callers; the browser decides how it shows itself.
bool ShellOpenURL(const std::string& url, int showCommand);
inline constexpr int kShowNormal = 1;

// What the programs' Help and web buttons do: OpenHelpPage, and when the page could not be
// opened, a box (OK) owned by `owner` with BrowserFailedText(`text`, by default string 129),
// which names the address to open by hand. False when the page was not opened.
//
// A browser program that starts but ends with a failure within a few seconds (xdg-open
// that finds no browser) is seen from the event loop: the same box comes then, with `text`
// when it came through here (else string 129), owned by the running modal window or the
// program's own choice.
bool OpenHelpPageOrSay(const std::string& page, bool local, plat::Window* owner = nullptr,
                       const std::string& text = {});

// The message shown when a page could not be opened: `text` (by default "Unable to launch
// your web browser...") and, when the browser would not start, the address it was given, so
// the user can open it by hand.
std::string BrowserFailedText();
std::string BrowserFailedText(const std::string& text);

// The picture shown while the browser starts (the lobby's connection popup); none until a
// program installs it. An empty function removes it.
using BrowserPopup = std::function<void()>;
void SetBrowserPopup(BrowserPopup popup);
// What both programs install: the browser's "Connecting" picture, gone after 3 s or a click.
void InstallBrowserConnectingPicture();

}  // namespace QM_Misc
