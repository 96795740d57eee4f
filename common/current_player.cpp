/*
 * Keeps one process-wide player name, never destroyed, and hands out copies of it.
 */
#include "common/current_player.h"

namespace QM_Misc {
namespace {

std::string& Name() {
    static std::string* name = new std::string;
    return *name;
}

}  // namespace

void SetCurrentPlayerName(const std::string& name) { Name() = name; }

std::string GetCurrentPlayerName() { return Name(); }

}  // namespace QM_Misc
