#pragma once
// Plain notices to the user (a standard message box with OK) from code below the
// user-interface layer. The program installs the box once its windows exist; until then,
// and in tests, the text goes to the log at level 1. The box must be the standard one, not
// the game's picture box: one use reports pictures that cannot be loaded.
#include <functional>
#include <string>

namespace QM_Misc {

using NoticeBox = std::function<void(const std::string& text)>;

// Installs the box; an empty function restores logging only.
void SetNoticeBox(NoticeBox box);
void ShowNotice(const std::string& text);

}  // namespace QM_Misc
