#pragma once
// Error reporting of the system services. The platform layer sits below the program's log,
// so it reports through a sink the program installs; until then lines go to standard error.
// Callers never pass secrets here.
#include <functional>
#include <string_view>

namespace plat {

using SysLogSink = std::function<void(std::string_view line)>;

// Replaces the sink; an empty function restores the default (standard error).
void setSysLogSink(SysLogSink sink);

void sysLog(std::string_view line);

}  // namespace plat
