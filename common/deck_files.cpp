/*
 * Finds and describes deck files, makes their folder and loads the pictures of the dialogs that
 * show them. The functions keep no state between calls. Folder access reports trouble through
 * error codes, so a folder that cannot be opened gives an empty list instead of an exception.
 */
#include "common/deck_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "common/card_data.h"
#include "common/deck.h"
#include "common/dib.h"
#include "common/directories.h"
#include "common/log.h"
#include "common/misc_utils.h"
#include "common/resources.h"
#include "common/sprite.h"
#include "platform/sys/paths.h"
#include "platform/ui/button.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kEllipsis = "\xE2\x80\xA6";
}

std::string DeckListLine(const CDeck& deck) {
    const std::string prefix = deck.GetCardCount() < CDeck::kMinimumSize ? kInvalidDeckPrefix : "";
    const std::string house = GetHouseName(deck.GetHouse());
    std::string name = deck.GetName();
    // Lengths are bytes. With a house name of 4 bytes a valid deck leaves 42 for the name, an
    // invalid one 32, as the prefix takes 10. The ellipsis, space and brackets are not counted. A
    // very long house name makes this negative, which the cut below treats as 0.
    const int room = kDeckLineLength - static_cast<int>(prefix.size() + house.size());
    if (static_cast<int>(name.size()) > room)
        name = name.substr(0, static_cast<std::size_t>(std::max(0, room))) + kEllipsis;
    return prefix + name + " (" + house + ")";
}

// The parent is made before the folder itself, and MakePath is not called for a folder that
// already exists.
bool MakeDeckFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    const std::filesystem::path decks = folder.parent_path();
    return (std::filesystem::is_directory(decks, ec) || QM_Misc::MakePath(decks)) && QM_Misc::MakePath(folder);
}

bool LoadHomePicture(CSprite& sprite, const std::string& path) {
    return sprite.Load(0, 0, plat::resolvePath(QM_Misc::GetHomeDirectory(), path).string(), false);
}

std::vector<fs::path> ListDeckFiles(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    // An error while stepping ends the loop and keeps the files found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        if (name.empty() || name.front() == '.' || !plat::equalsNoCase(p.extension().string(), ".dck")) continue;
        // A separate error code keeps trouble with one entry from ending the loop, which tests ec.
        std::error_code sec;
        if (!it->is_regular_file(sec)) continue;
        if (::access(p.c_str(), W_OK) != 0) continue;
        out.push_back(p);
    }
    // The folder's name order, without regard to case, as the player's file manager lists it.
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        const std::string x = a.filename().string();
        const std::string y = b.filename().string();
        // The characters are taken as unsigned because tolower is undefined for negative values,
        // which bytes above 127 can be where char is signed.
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](unsigned char c, unsigned char d) {
            return std::tolower(c) < std::tolower(d);
        });
    });
    return out;
}

// A button with the text CDOKBTN looks for CDOKBTNU and CDOKBTND. Without the up picture the
// button is left as it was; a missing down picture is passed on as an empty surface.
bool LoadCaptionPictures(plat::Button& button) {
    const std::string name = button.text();
    plat::Surface up = LoadInstalledPicture(ResourceBitmapPath(name + "U"));
    if (up.empty()) {
        QM_Misc::Log("****GLITCH: no picture for button " + name, 2);
        return false;
    }
    button.setPictures(std::move(up), LoadInstalledPicture(ResourceBitmapPath(name + "D")));
    return true;
}
