/*
 * Loads a picture by string-table id or by path; the id is first turned into a path below the bin
 * folder, and both ways end in CDIB::Load. Each failure frees the picture, so an earlier one never
 * remains after a failed load.
 */
#include "common/sprite.h"

#include "common/directories.h"
#include "common/resources.h"
#include "platform/sys/paths.h"

CSprite::CSprite() = default;

CSprite::CSprite(int width, int height, int stringId, bool flag) { LoadById(width, height, stringId, flag); }

CSprite::CSprite(int width, int height, const std::string& path, bool flag) { Load(width, height, path, flag); }

CSprite::~CSprite() { Free(); }

bool CSprite::LoadById(int width, int height, int stringId, bool flag) {
    const char* text = FindResourceString(stringId);
    if (!text) {
        Free();
        return false;
    }
    // The bin folder as the profile's "binDir" names it, below the home directory.
    const std::string bin = QM_Misc::GetDirectory(QM_Misc::kBinDir);
    // Without a bin folder there is nothing to resolve the entry against.
    if (bin.empty()) {
        Free();
        return false;
    }
    return Load(width, height, plat::resolvePath(bin, text).string(), flag);
}

bool CSprite::Load(int, int, const std::string& path, bool) {
    if (!CDIB::Load(path)) {
        Free();
        return false;
    }
    return true;
}
