// Child program of the process tests. Usage: child <mode> <out file> [args...]
//   secret  write what takeInheritedSecret() gives and whether the variable is left
//   fds     write the open descriptors above 2
//   args    write the arguments, one a line
//   env     write the value of each variable named by the further arguments, one a line
//           ("<unset>" for one not set)
//   lock    try the instance lock named by the next argument: exit 0 held, 3 refused, 4 failed;
//           when held, "held" is written to the out file (unless it is "-") and a further
//           argument keeps it that many milliseconds
//   sleep   wait that many milliseconds
// Started as a browser (first argument a URL) it writes its arguments to the file
// named by SYS_TEST_OUT.
#include "platform/sys/files.h"
#include "platform/sys/instance_lock.h"
#include "platform/sys/process.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]).find("://") != std::string::npos) {
        const char* out = std::getenv("SYS_TEST_OUT");
        std::string text;
        for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
        return out && plat::writeFileAtomic(out, text) ? 0 : 1;
    }
    if (argc < 3) return 2;
    std::string mode = argv[1];
    std::filesystem::path out = argv[2];
    std::string text;
    if (mode == "secret") {
        auto s = plat::takeInheritedSecret();
        text = s ? "secret:" + *s : "none";
        text += std::getenv(plat::kSecretFdVariable) ? "|var left" : "|var gone";
    } else if (mode == "fds") {
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            int fd = std::atoi(e.path().filename().c_str());
            if (fd > 2) text += std::to_string(fd) + " -> " + std::filesystem::read_symlink(e.path()).string() + "\n";
        }
    } else if (mode == "args") {
        for (int i = 0; i < argc; ++i) text += std::string(argv[i]) + "\n";
    } else if (mode == "env") {
        for (int i = 3; i < argc; ++i) {
            const char* value = std::getenv(argv[i]);
            text += std::string(value ? value : "<unset>") + "\n";
        }
    } else if (mode == "lock") {
        if (argc < 4) return 2;
        plat::InstanceLock lock(argv[3]);
        if (lock.held() && out != "-" && !plat::writeFileAtomic(out, std::string("held"))) return 1;
        if (argc > 4) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[4])));
        return lock.state() == plat::InstanceLock::State::Held ? 0 : lock.state() == plat::InstanceLock::State::Refused ? 3 : 4;
    } else if (mode == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
        return 0;
    } else {
        return 2;
    }
    return plat::writeFileAtomic(out, text) ? 0 : 1;
}
