#pragma once
// The name of the logged-in player, process-wide: the configuration and download queries
// carry it. Empty until a login sets it.
#include <string>

namespace QM_Misc {

void SetCurrentPlayerName(const std::string& name);
std::string GetCurrentPlayerName();

}  // namespace QM_Misc
