#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/line_buffer.h"

namespace plat::test {
namespace {

using Lines = std::vector<std::string>;

// Every text cut at every place gives the lines of the whole text, and the
// lines written back (as a cached copy) read as the same lines.
TEST(LineBuffer, PiecesGiveTheLinesOfTheWholeTextAndWriteBackTheSame) {
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\n\n", {"a\rb", ""}},
        {"last\r", {"last"}},
        {"s\r\r\nt", {"s\r", "t"}},  // one "\r" belongs to the line end, the other to the line
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
        EXPECT_EQ(splitLines(joinLines(c.lines)), c.lines) << c.text;
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            LineBuffer b;
            Lines got;
            std::string line;
            b.append(std::string_view(c.text).substr(0, cut));
            while (b.takeLine(line)) got.push_back(line);
            b.append(std::string_view(c.text).substr(cut));
            while (b.takeRest(line)) got.push_back(line);
            EXPECT_EQ(got, c.lines) << c.text << " cut at " << cut;
        }
    }
}

}  // namespace
}  // namespace plat::test
