#include "platform/net/line_buffer.h"

namespace plat {

namespace {

void stripCr(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

void LineBuffer::append(std::string_view piece) {
    // Lines already taken are dropped once they are most of the buffer, so a
    // long body read line by line does not keep every line it had.
    if (readPos_ > 65536 && readPos_ * 2 > text_.size()) {
        text_.erase(0, readPos_);
        scanPos_ -= readPos_;
        readPos_ = 0;
    }
    text_.append(piece);
}

bool LineBuffer::hasLine() const {
    const std::size_t nl = text_.find('\n', scanPos_);
    if (nl != std::string::npos) return true;
    scanPos_ = text_.size();
    return false;
}

bool LineBuffer::takeLine(std::string& line) {
    const std::size_t nl = text_.find('\n', scanPos_);
    if (nl == std::string::npos) {
        scanPos_ = text_.size();
        return false;
    }
    line.assign(text_, readPos_, nl - readPos_);
    stripCr(line);
    readPos_ = scanPos_ = nl + 1;
    if (readPos_ == text_.size()) clear();
    return true;
}

bool LineBuffer::takeRest(std::string& line) {
    if (takeLine(line)) return true;
    if (readPos_ >= text_.size()) return false;
    line.assign(text_, readPos_, std::string::npos);
    stripCr(line);
    clear();
    return true;
}

void LineBuffer::clear() {
    text_.clear();
    readPos_ = scanPos_ = 0;
}

std::vector<std::string> splitLines(std::string_view text) {
    LineBuffer buffer;
    buffer.append(text);
    std::vector<std::string> lines;
    std::string line;
    while (buffer.takeRest(line)) lines.push_back(line);
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        // A line that itself ends in "\r" keeps it only before a whole "\r\n".
        text += !line.empty() && line.back() == '\r' ? "\r\n" : "\n";
    }
    return text;
}

}  // namespace plat
