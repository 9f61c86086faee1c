/*
 * Pins the exact text made from status numbers: zero reads as ok, the 0x602 range gives a COMPORT
 * line, and the other numbers tried here give a WIN line. Fixed cases compare whole lines, while
 * the system's own wording is taken from strerror at run time, so those checks hold whatever the C
 * library says.
 */
#include "link/Status.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace marbek {
namespace {

struct LineCase {
    Status code;
    // Changes COMPORT lines alone in these cases: 0x60300000 with false still prints its number,
    // in decimal.
    bool showCode;
    std::string line;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << std::hex << c.code << (c.showCode ? " shown" : "");
}

class ResultLines : public testing::TestWithParam<LineCase> {};

TEST_P(ResultLines, AreExact) {
    EXPECT_EQ(ResultLine(GetParam().code, GetParam().showCode), GetParam().line);
}

// 0x602FFFFF and 0x60300000 are neighbours on the upper edge of the COMPORT range. A WIN line
// without a text ends at the dash, with no space after it.
INSTANTIATE_TEST_SUITE_P(
    Codes, ResultLines,
    testing::Values(
        LineCase{0, true, "ok"}, LineCase{0, false, "ok"},
        LineCase{0x60200210, true, "Error COMPORT: [0x60200210] - Timeout while receive ACK/NACK."},
        LineCase{0x60200214, true, "Error COMPORT: [0x60200214] - Text not supported"},
        LineCase{0x6020000A, true, "Error COMPORT: [0x6020000A] - ASCII buffer to small."},
        LineCase{0x60200211, false, "Error COMPORT: Receive NACK."},
        LineCase{0x602FFFFF, true, "Error COMPORT: [0x602FFFFF] - Text not supported"},
        LineCase{0x60200007, true, "Error COMPORT: [0x60200007] - Interface not available!."},
        LineCase{0x60200008, true, "Error COMPORT: [0x60200008] - Wrong_memory_area."},
        LineCase{0x60200200, true,
                 "Error COMPORT: [0x60200200] - Class ClComport not available (NULL-Pointer)."},
        LineCase{0x60200203, false, "Error COMPORT: Text not supported"},
        // system error numbers without a text
        LineCase{0x80004005, true, "Error WIN: [2147500037] -"},
        LineCase{0x60300000, false, "Error WIN: [1613758464] - Text not supported"}));

TEST(ResultLines, SystemErrorsUseTheSystemText) {
    EXPECT_EQ(ResultLine(EACCES), std::string("Error WIN: [13] - ") + std::strerror(EACCES));
    // One below 0x60200000, hence WIN. Searching from position 0 makes rfind a prefix test, so the
    // text after the number stays open.
    EXPECT_EQ(ResultLine(0x601FFFFF).rfind("Error WIN: [1612709887]", 0), 0U);
    EXPECT_EQ(WinErrorText(EACCES), std::strerror(EACCES));
    EXPECT_EQ(WinErrorText(0x80004005), "");
}

TEST(ResultLines, LongestTableTextAndPortErrors) {
    EXPECT_EQ(StatusText(0x60200010).size(), 54U);
    EXPECT_EQ(PortErrorLine("Input/output error\r\n"), "Error COMPORT: Input/output error");
}

} // namespace
} // namespace marbek
