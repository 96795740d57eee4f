#pragma once
// Text lines out of a body that arrives in pieces (a download), and out of a
// text that is all there (a cached copy of one), cut by the same rule: a line
// ends at "\n", and one "\r" before it belongs to the line end; the last line
// need not have an end. joinLines writes lines back as a text that splits
// into the same lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class LineBuffer {
public:
    // Adds the next piece of the text.
    void append(std::string_view piece);
    // True when a whole line (one with its end) waits.
    bool hasLine() const;
    // Takes the next whole line without its end; false when none waits.
    bool takeLine(std::string& line);
    // Once the text is complete: takes what is left after the last line end
    // as the last line; false when nothing is left.
    bool takeRest(std::string& line);
    void clear();

private:
    std::string text_;
    std::size_t readPos_ = 0;          // start of the next line
    mutable std::size_t scanPos_ = 0;  // no line end between readPos_ and here
};

std::vector<std::string> splitLines(std::string_view text);
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace plat
