// Relative paths come from data files, settings and names the server sends: resolving
// one must either refuse it or give a path below the root whose components match the
// input's without regard to case, and never step outside the root.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/paths.h"
#include "platform/sys/syslog.h"

namespace fs = std::filesystem;

namespace {

// A small tree with names that differ only in case, made once per run.
const fs::path& Root() {
    static const fs::path root = [] {
        char dir[] = "/tmp/fuzz_path_resolve.XXXXXX";
        if (!::mkdtemp(dir)) std::abort();
        const fs::path r = dir;
        for (const char* d : {"Bin", "bin", "Bin/Bitmaps", "Bin/Bitmaps/Intrface", "decks", "decks/Player1", "Cache"})
            fs::create_directories(r / d);
        for (const char* f : {"Bin/Bitmaps/Card.BMP", "Bin/Bitmaps/card.bmp", "Bin/Bitmaps/x.bm_", "decks/Player1/a.dck",
                              "Cache/default.qmsc", "readme"})
            std::ofstream(r / f) << "x";
        plat::setSysLogSink([](std::string_view) {});
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Root(), ec);
        });
        return r;
    }();
    return root;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& root = Root();
    const std::string_view rel(reinterpret_cast<const char*>(data), size);

    // The components the input names, and whether it must be refused.
    std::vector<std::string_view> parts;
    bool refused = rel.find('\0') != std::string_view::npos ||
                   (!rel.empty() && (rel.front() == '/' || rel.front() == '\\')) ||
                   (rel.size() >= 2 && rel[1] == ':' && ((rel[0] >= 'A' && rel[0] <= 'Z') || (rel[0] >= 'a' && rel[0] <= 'z')));
    for (std::size_t start = 0, i = 0; i <= rel.size(); ++i) {
        if (i < rel.size() && rel[i] != '/' && rel[i] != '\\') continue;
        const std::string_view part = rel.substr(start, i - start);
        if (part == "..") refused = true;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = i + 1;
    }

    const fs::path out = plat::resolvePath(root, rel);
    if (refused) {
        if (!out.empty()) __builtin_trap();
        return 0;
    }
    if (out.empty()) __builtin_trap();
    // Below the root, one component per input component, each the same without case.
    const fs::path below = out.lexically_relative(root);
    std::vector<std::string> got;
    for (const fs::path& p : below)
        if (p != ".") got.push_back(p.string());
    if (got.size() != parts.size()) __builtin_trap();
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] == ".." || !plat::equalsNoCase(got[i], parts[i])) __builtin_trap();
        if (LowerText(got[i]) != LowerText(parts[i])) __builtin_trap();
    }
    // The same input resolves the same way every time.
    if (plat::resolvePath(root, rel) != out) __builtin_trap();

    if (auto alt = plat::underscoreFallbackName(rel)) {
        if (alt->size() != rel.size() || alt->back() != '_' || rel.back() == '_' ||
            std::string_view(*alt).substr(0, alt->size() - 1) != rel.substr(0, rel.size() - 1))
            __builtin_trap();
    } else if (!rel.empty() && rel.back() != '_') {
        __builtin_trap();
    }
    return 0;
}
