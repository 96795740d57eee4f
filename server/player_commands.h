#pragma once
// The operator's account commands (--add-player, --set-password, --remove-player,
// --list-players) on the store the server uses.
#include <iosfwd>

#include "server/options.h"

namespace orv_server {

// Runs options.playerCommand; passwords come from `in` (with echo off when it is a
// terminal). The program's exit status.
int RunPlayerCommand(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace orv_server
