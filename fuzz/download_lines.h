#pragma once
// For the line targets: a body cut into lines as a download cuts it (plat::LineBuffer fed
// in pieces whose sizes come from `pattern`, by default from the body's own bytes), and a
// line source over such lines.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/line_buffer.h"

inline unsigned PatternOf(std::string_view body) {
    unsigned h = 2166136261u;
    for (char c : body) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

inline std::vector<std::string> DownloadLines(std::string_view body, unsigned pattern) {
    plat::LineBuffer buffer;
    std::vector<std::string> lines;
    std::string line;
    unsigned step = pattern;
    for (std::size_t at = 0; at < body.size();) {
        step = step * 1103515245u + 12345u;
        const std::size_t piece = 1 + (step >> 16) % (pattern % 64 + 1);
        buffer.append(body.substr(at, piece));
        at += piece;
        while (buffer.takeLine(line)) lines.push_back(line);
    }
    while (buffer.takeRest(line)) lines.push_back(line);
    return lines;
}

// Hands out the lines one by one, as CUrlFile::ReadString does.
inline std::function<bool(std::string&)> LineSource(const std::vector<std::string>& lines) {
    return [&lines, next = std::size_t{0}](std::string& line) mutable {
        if (next >= lines.size()) return false;
        line = lines[next++];
        return true;
    };
}
