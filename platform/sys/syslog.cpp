#include "platform/sys/syslog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace plat {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

SysLogSink& sinkSlot() {
    static SysLogSink sink;
    return sink;
}

}  // namespace

void setSysLogSink(SysLogSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sinkSlot() = std::move(sink);
}

void sysLog(std::string_view line) {
    SysLogSink sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = sinkSlot();
    }
    if (sink) {
        sink(line);
        return;
    }
    std::string text(line);
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace plat
