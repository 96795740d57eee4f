#include "common/web_pages.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/config_download.h"
#include "common/current_player.h"
#include "common/log.h"
#include "common/registry.h"
#include "common/resources.h"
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
    const char* own = std::getenv("ORVALIS_BROWSER");
    std::string error;
    if (!plat::startDetached({(own && *own) ? own : "xdg-open", FileUrl(file)}, {}, &error)) {
        Log("Couldn't start the web browser: " + error, 3);
        UnopenedAddress() = FileUrl(file);
        return false;
    }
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
    if (!plat::openUrlInBrowser(url, &error)) {
        // The address may carry the player's name, but never a password digest.
        Log("Couldn't open " + url.substr(0, 200) + " in the web browser: " + error, 3);
        if (plat::isBrowsableUrl(url)) UnopenedAddress() = url;
        return false;
    }
    return true;
}

bool OpenHelpPageOrSay(const std::string& page, bool local, plat::Window* owner, const std::string& text) {
    if (OpenHelpPage(page, local)) return true;
    plat::messageBox(owner, text.empty() ? BrowserFailedText() : BrowserFailedText(text), {}, plat::mb::Ok);
    return false;
}

std::string BrowserFailedText() { return BrowserFailedText(LoadResourceString(kBrowserFailedString)); }

std::string BrowserFailedText(const std::string& text) {
    const std::string& address = UnopenedAddress();
    if (address.empty()) return text;
    return text + "\n\nYou can open this address in a web browser yourself:\n" + address;
}

void SetBrowserPopup(BrowserPopup popup) { Popup() = std::move(popup); }

}  // namespace QM_Misc
