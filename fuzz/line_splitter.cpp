// Download bodies arrive in pieces of any size: the lines cut from them must be the lines
// of the whole text (as a cached copy is read), whatever the pieces, and the cached copy
// written from them must read back as the same lines.
// Input: one byte that chooses the piece sizes, then the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/line_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned pattern = data[0];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

    plat::LineBuffer buffer;
    std::vector<std::string> lines;
    std::string line;
    unsigned step = pattern;
    for (std::size_t at = 0; at < body.size();) {
        step = step * 1103515245u + 12345u;
        const std::size_t piece = 1 + (step >> 16) % (pattern % 32 + 1);
        buffer.append(body.substr(at, piece));
        at += piece;
        const bool waiting = buffer.hasLine();
        bool took = false;
        while (buffer.takeLine(line)) {
            lines.push_back(line);
            took = true;
        }
        if (waiting != took) __builtin_trap();
    }
    while (buffer.takeRest(line)) lines.push_back(line);
    if (buffer.takeRest(line) || buffer.hasLine()) __builtin_trap();

    if (lines != plat::splitLines(body)) __builtin_trap();
    std::size_t ends = 0;
    for (char c : body) ends += c == '\n';
    const bool tail = !body.empty() && body.back() != '\n';
    if (lines.size() != ends + (tail ? 1 : 0)) __builtin_trap();
    for (const std::string& l : lines)
        if (l.find('\n') != std::string::npos) __builtin_trap();
    if (plat::splitLines(plat::joinLines(lines)) != lines) __builtin_trap();
    return 0;
}
