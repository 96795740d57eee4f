#pragma once
// CSprite: the picture object through which both programs load their interface pictures,
// a CDIB loaded at construction from a path or from a string-table entry that names a
// path below the program's bin folder. The loaded picture keeps its own size: the width,
// height and flag the constructors take are not used. A sprite that could not be loaded
// is empty (width 0); the constructors never throw.
#include <string>

#include "common/dib.h"

class CSprite : public CDIB {
public:
    CSprite();
    CSprite(int width, int height, int stringId, bool flag);
    CSprite(int width, int height, const std::string& path, bool flag);
    ~CSprite() override;

    // The string table's path, below the profile's "binDir"; false (the picture freed)
    // when the table has no such entry or the file does not load.
    bool LoadById(int width, int height, int stringId, bool flag);
    // The file through CDIB::Load; false (the picture freed) when it does not load.
    bool Load(int width, int height, const std::string& path, bool flag);
    using CDIB::Load;
};
