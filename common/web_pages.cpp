#include "common/web_pages.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "common/config_download.h"
#include "common/current_player.h"
#include "common/log.h"
#include "common/registry.h"
#include "common/resources.h"
#include "platform/core/event_loop.h"
#include "platform/core/window.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "platform/ui/cursors.h"
#include "platform/ui/message_box.h"

namespace QM_Misc {
namespace {

BrowserPopup& Popup() {
    static BrowserPopup* popup = new BrowserPopup;
    return *popup;
}

// The address the browser was last asked to open and did not start for; empty after a
// success or a refused address.
std::string& UnopenedAddress() {
    static std::string* address = new std::string;
    return *address;
}

constexpr int kBrowserFailedString = 129;

// The text OpenHelpPageOrSay shows when its page is not opened; empty: string 129.
std::string& CallerText() {
    static std::string* text = new std::string;
    return *text;
}

// The box that names the unopened address, on top of whatever the user is in.
void SayUnopened(plat::Window* owner, const std::string& text) {
    plat::messageBox(owner, text.empty() ? BrowserFailedText() : BrowserFailedText(text), {}, plat::mb::Ok);
}

// A started browser program is watched for a few seconds: one that finds no browser
// (xdg-open on a desktop without one) ends with a failure after the button has returned.
// One that is still running then, or ends well, counts as opened: it may run as long as the
// browser does, so it is never waited for. The watch counts real time, which the opener
// lives in, whatever the loop's clock does.
struct OpenerWatch {
    plat::Process opener;
    std::string address;
    std::string text;
    std::chrono::steady_clock::time_point until;
};

constexpr unsigned kWatchPeriodMs = 100;
constexpr std::chrono::seconds kWatchTime{5};
constexpr std::uintptr_t kWatchTimer = 1;

std::vector<OpenerWatch>& Watches() {
    static auto* watches = new std::vector<OpenerWatch>;
    return *watches;
}

// The watch's timers run on a hidden window of its own. Never deleted: it may outlive the
// layer's own state at exit.
plat::Window* WatchWindow() {
    static plat::Window* window = new plat::Window;
    return plat::ensureHiddenTimerWindow(*window) ? window : nullptr;
}

void WatchOpeners() {
    struct Failure {
        std::string address, text;
        int status;
    };
    std::vector<OpenerWatch>& watches = Watches();
    std::vector<Failure> failed;
    const auto now = std::chrono::steady_clock::now();
    for (auto it = watches.begin(); it != watches.end();) {
        const std::optional<int> status = it->opener.tryWait();
        if (status && *status != 0) failed.push_back({it->address, it->text, *status});
        if (status || now >= it->until)
            it = watches.erase(it);  // one still running is reaped later (reapExitedChildren)
        else
            ++it;
    }
    if (watches.empty())
        if (plat::Window* window = WatchWindow()) window->killTimer(kWatchTimer);
    // Taken off the watch first: the boxes' own loops run this again.
    for (const Failure& f : failed) {
        Log("Couldn't open " + f.address.substr(0, 200) + " in the web browser: " + plat::browserProgram() +
                " ended with status " + std::to_string(f.status),
            3);
        UnopenedAddress() = f.address;
        SayUnopened(plat::currentModalWindow(), f.text);
    }
}

// Watches the browser program started on `address`.
void Watch(plat::Process opener, const std::string& address) {
    plat::Window* window = WatchWindow();
    if (window && (window->hasTimer(kWatchTimer) ||
                   window->setTimer(kWatchTimer, kWatchPeriodMs, [](std::uintptr_t) { WatchOpeners(); })))
        Watches().push_back({std::move(opener), address, CallerText(), std::chrono::steady_clock::now() + kWatchTime});
}

// Page names come from the programs' own code; anything else would change the path.
bool IsPageName(const std::string& page) {
    if (page.empty() || page.size() > 64) return false;
    for (char c : page)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// A local file as a file address: every byte but the unreserved ones and "/" escaped.
std::string FileUrl(const std::filesystem::path& file) {
    std::string encoded = UrlEncode(file.string());
    // UrlEncode escapes "/", which a file address keeps.
    for (std::size_t i = 0; (i = encoded.find("%2F", i)) != std::string::npos; ++i) encoded.replace(i, 3, "/");
    return "file://" + encoded;
}

bool OpenLocalFile(const std::string& path) {
    const std::filesystem::path file(path);
    std::error_code ec;
    if (!file.is_absolute() || !std::filesystem::is_regular_file(file, ec)) {
        Log("Couldn't open " + path + ": no such file", 3);
        return false;
    }
    std::string error;
    plat::SpawnOptions options;
    options.newSession = true;
    std::optional<plat::Process> opener = plat::startProcess({plat::browserProgram(), FileUrl(file)}, options, &error);
    if (!opener) {
        Log("Couldn't start the web browser: " + error, 3);
        UnopenedAddress() = FileUrl(file);
        return false;
    }
    Watch(std::move(*opener), FileUrl(file));
    return true;
}

}  // namespace

std::string BuildPagePath(const std::string& page, bool local) {
    if (local) {
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (ec || cwd.empty()) {
            plat::messageBox(nullptr, "Couldn't find help file: no current directory", GetProductName(),
                             plat::mb::Ok);
            return {};
        }
        if (!IsPageName(page)) {
            Log("****GLITCH: Not a help page name: " + page.substr(0, 64), 2);
            return {};
        }
        // The help folder is found without regard to letter case, as every installed file.
        return plat::resolvePath(cwd, "Help/" + page + ".htm").string();
    }
    std::string path = "config/" + GetProductName() + "/urls?" + UrlEncode(page);
    if (const std::string login = GetCurrentPlayerName(); !login.empty()) path += "&login=" + UrlEncode(login);
    if (const int doc = GetProfileInt("", "DocVersion", 0); doc != 0)
        path += "&status1=" + std::to_string(doc / 100 + 125);
    return path;
}

bool OpenURL(const std::string& path, bool local, bool useServer) {
    plat::WaitCursor wait;
    std::string url = path;
    if (!local) {
        if (url.rfind("http://", 0) == 0) url.erase(0, 7);
        if (!url.empty() && url.front() == '/') url.erase(0, 1);
        url = "http://" + (useServer ? FormatHostPort(GetWwwServer(0)) + "/" : std::string()) + url;
    }
    return ShowURL(url);
}

bool OpenHelpPage(const std::string& page, bool local) { return OpenURL(BuildPagePath(page, local), local, true); }

bool ShowURL(const std::string& url) {
    if (const BrowserPopup& popup = Popup()) popup();
    return ShellOpenURL(url, kShowNormal);
}

bool ShellOpenURL(const std::string& url, int /*showCommand*/) {
    UnopenedAddress().clear();
    if (!url.empty() && url.front() == '/') return OpenLocalFile(url);
    std::string error;
    std::optional<plat::Process> opener;
    if (!plat::openUrlInBrowser(url, &error, &opener)) {
        // The address may carry the player's name, but never a password digest.
        Log("Couldn't open " + url.substr(0, 200) + " in the web browser: " + error, 3);
        if (plat::isBrowsableUrl(url)) UnopenedAddress() = url;
        return false;
    }
    Watch(std::move(*opener), url);
    return true;
}

bool OpenHelpPageOrSay(const std::string& page, bool local, plat::Window* owner, const std::string& text) {
    CallerText() = text;  // a browser program that fails later says it too
    const bool opened = OpenHelpPage(page, local);
    CallerText().clear();
    if (!opened) SayUnopened(owner, text);
    return opened;
}

std::string BrowserFailedText() { return BrowserFailedText(LoadResourceString(kBrowserFailedString)); }

std::string BrowserFailedText(const std::string& text) {
    const std::string& address = UnopenedAddress();
    if (address.empty()) return text;
    return text + "\n\nYou can open this address in a web browser yourself:\n" + address;
}

void SetBrowserPopup(BrowserPopup popup) { Popup() = std::move(popup); }

}  // namespace QM_Misc
