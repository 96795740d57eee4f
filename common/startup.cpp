#include "common/startup.h"

#include <cstdio>
#include <string>

#include "common/log.h"
#include "platform/sys/dirs.h"
#include "platform/sys/syslog.h"

namespace QM_Misc {

void ConnectSysLog() {
    plat::setSysLogSink([](std::string_view line) {
        static thread_local bool inside = false;
        if (inside) {
            const std::string text(line);
            std::fprintf(stderr, "%s\n", text.c_str());
            return;
        }
        inside = true;
        Log(line, 1);
        inside = false;
    });
}

void StartLogging(const std::string& baseName) {
    ConnectSysLog();
    SetLogFolder(plat::stateDir());
    OpenLog(baseName);
}

}  // namespace QM_Misc
