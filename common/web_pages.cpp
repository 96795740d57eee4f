#include "common/web_pages.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <system_error>
#include <utility>
#include <vector>

#include "common/config_download.h"
#include "common/connections_dlg.h"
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

// A started browser program is watched until it ends: one that finds no browser (xdg-open
// on a desktop without one, seconds later on a loaded machine) ends with a failure after the
// button has returned. One that ends well counts as opened; one that runs on (a browser
// started directly) may run for hours, so its watch costs nothing meanwhile: the loop wakes
// when it ends, or where the system gives no descriptor for that, a timer looks, seldom once
// the usual time to fail has passed. The oldest watch makes way when too many run on.
struct OpenerWatch {
    plat::Process opener;
    std::string address;
    std::string text;
    std::chrono::steady_clock::time_point started;  // real time, which the opener lives in
    plat::WatchId endWatch = 0;                     // on its end descriptor; 0: the timer looks
};

constexpr unsigned kWatchPeriodMs = 100;
constexpr unsigned kSlowWatchPeriodMs = 2000;
constexpr std::chrono::seconds kQuickWatchTime{10};
constexpr std::size_t kMaxWatches = 16;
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

void WatchOpeners(int reportedFd = -1);

// The timer runs while an opener has no descriptor watch: quickly while a failure is usual,
// seldom afterwards.
void SetWatchTimer() {
    plat::Window* window = WatchWindow();
    if (!window) return;
    const auto now = std::chrono::steady_clock::now();
    bool looked = false, young = false;
    for (const OpenerWatch& w : Watches()) {
        if (w.endWatch) continue;
        looked = true;
        young = young || now - w.started < kQuickWatchTime;
    }
    if (!looked) {
        window->killTimer(kWatchTimer);
        return;
    }
    // Setting the timer again restarts it: only when its period changes.
    const unsigned period = young ? kWatchPeriodMs : kSlowWatchPeriodMs;
    static unsigned running = 0;
    if (!window->hasTimer(kWatchTimer) || running != period)
        window->setTimer(kWatchTimer, running = period, [](std::uintptr_t) { WatchOpeners(); });
}

// Takes a watch off the loop; its opener, if still running, is reaped later (reapExitedChildren).
std::vector<OpenerWatch>::iterator Unwatch(std::vector<OpenerWatch>::iterator it) {
    if (it->endWatch) plat::unwatchFd(it->endWatch);
    return Watches().erase(it);
}

// `reportedFd`: the end descriptor that became readable; its watch goes even when the status
// cannot be had (a child reaped elsewhere), so that it does not report again and again.
void WatchOpeners(int reportedFd) {
    struct Failure {
        std::string address, text;
        int status;
    };
    std::vector<OpenerWatch>& watches = Watches();
    std::vector<Failure> failed;
    for (auto it = watches.begin(); it != watches.end();) {
        const std::optional<int> status = it->opener.tryWait();
        if (status && *status != 0) failed.push_back({it->address, it->text, *status});
        const bool reported = it->endWatch && it->opener.endDescriptor() == reportedFd;
        it = status || reported ? Unwatch(it) : it + 1;
    }
    SetWatchTimer();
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
    std::vector<OpenerWatch>& watches = Watches();
    if (watches.size() >= kMaxWatches) Unwatch(watches.begin());
    OpenerWatch watch{std::move(opener), address, CallerText(), std::chrono::steady_clock::now()};
    if (const int fd = watch.opener.endDescriptor(); fd >= 0)
        watch.endWatch = plat::watchFd(fd, POLLIN, [fd](short) { WatchOpeners(fd); });
    watches.push_back(std::move(watch));
    SetWatchTimer();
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

void InstallBrowserConnectingPicture() {
    SetBrowserPopup([] { CConnectionsDlg::ShowSelfDeleting(CConnectionsDlg::kBrowser, 3, true, nullptr); });
}

}  // namespace QM_Misc
