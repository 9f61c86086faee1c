#include "core/PrintableText.h"

#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

struct ShownCase {
    std::string text;
    std::string shown;
};

// Whatever a file name holds, the line it is shown in cannot be broken,
// cleared, recoloured or rung by it; printable text, UTF-8 included, stays.
TEST(PrintableText, EscapesEveryControlCharacterAndNothingElse) {
    const ShownCase cases[] = {
        {"rom.hex", "rom.hex"},     {"a\nresult 0", "a\\nresult 0"},
        {"a\rb\tc", "a\\rb\\tc"},   {"\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"del\x7f", "del\\x7F"},    {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1f \x20~", "\\x1F  ~"}, {"r\xc3\xb6m \xe2\x82\xac.bin", "r\xc3\xb6m \xe2\x82\xac.bin"},
        {"\x80\xff", "\x80\xff"},   {"", ""},
    };
    for (const ShownCase& c : cases) {
        EXPECT_EQ(PrintableText(c.text), c.shown) << c.shown;
    }
}

} // namespace
} // namespace marbek
