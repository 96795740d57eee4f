#include "platform/sys/syslog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace plat {
namespace {

// Held while the sink runs, so a sink being replaced is never called afterwards; recursive
// so a sink may itself report.
std::recursive_mutex& sinkMutex() {
    static std::recursive_mutex m;
    return m;
}

SysLogSink& sinkSlot() {
    static SysLogSink sink;
    return sink;
}

}  // namespace

void setSysLogSink(SysLogSink sink) {
    std::lock_guard<std::recursive_mutex> lock(sinkMutex());
    sinkSlot() = std::move(sink);
}

void sysLog(std::string_view line) {
    std::lock_guard<std::recursive_mutex> lock(sinkMutex());
    if (SysLogSink& sink = sinkSlot()) {
        SysLogSink keep = sink;  // survives a sink that replaces itself
        keep(line);
        return;
    }
    std::string text(line);
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace plat
