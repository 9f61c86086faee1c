#include "link/Status.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <type_traits>

namespace marbek {
namespace {

// A status is not a number, a count or a bool, in either direction: only
// SystemErrorStatus and StatusNumber cross over.
static_assert(!std::is_convertible_v<Status, std::uint32_t>);
static_assert(!std::is_convertible_v<Status, bool>);
static_assert(!std::is_convertible_v<std::uint32_t, Status>);
static_assert(!std::is_convertible_v<int, Status>);
static_assert(!std::is_convertible_v<bool, Status>);
static_assert(!std::is_constructible_v<Status, bool>);

// A link code that has a row of the table, or none, but no name of its own.
constexpr Status UnnamedLinkCode(std::uint32_t number) {
    return static_cast<Status>(number);
}

struct LineCase {
    Status code;
    // Changes COMPORT lines alone in these cases: 0x60300000 with false still prints its number,
    // in decimal.
    bool showCode;
    std::string line;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << std::hex << StatusNumber(c.code) << (c.showCode ? " shown" : "");
}

class ResultLines : public testing::TestWithParam<LineCase> {};

TEST_P(ResultLines, AreExact) {
    EXPECT_EQ(ResultLine(GetParam().code, GetParam().showCode), GetParam().line);
}

// Every named code with its number and text, and the edges of the ranges.
INSTANTIATE_TEST_SUITE_P(
    Codes, ResultLines,
    testing::Values(
        LineCase{STATUS_OK, true, "ok"}, LineCase{STATUS_OK, false, "ok"},
        LineCase{STATUS_ACK_TIMEOUT, true,
                 "Error COMPORT: [0x60200210] - Timeout while receive ACK/NACK."},
        LineCase{STATUS_REPLY_FAILED, true, "Error COMPORT: [0x60200214] - Text not supported"},
        LineCase{UnnamedLinkCode(0x6020000A), true,
                 "Error COMPORT: [0x6020000A] - ASCII buffer to small."},
        LineCase{STATUS_NAK, false, "Error COMPORT: Receive NACK."},
        LineCase{STATUS_NAK, true, "Error COMPORT: [0x60200211] - Receive NACK."},
        LineCase{STATUS_NOT_ACK, true,
                 "Error COMPORT: [0x60200212] - Receive other character as ACK/NACK."},
        LineCase{STATUS_RX_TIMEOUT, true, "Error COMPORT: [0x60200213] - Receive Timeout."},
        LineCase{STATUS_BAD_PARAMETER, true,
                 "Error COMPORT: [0x60200220] - Parameter does not fit the command."},
        LineCase{UnnamedLinkCode(0x602FFFFF), true,
                 "Error COMPORT: [0x602FFFFF] - Text not supported"},
        LineCase{STATUS_NO_INTERFACE, true,
                 "Error COMPORT: [0x60200007] - Interface not available!."},
        LineCase{STATUS_WRONG_MEMORY_AREA, true,
                 "Error COMPORT: [0x60200008] - Wrong_memory_area."},
        LineCase{STATUS_NO_PORT, true,
                 "Error COMPORT: [0x60200200] - Class ClComport not available (NULL-Pointer)."},
        LineCase{STATUS_OPEN_FAILED, true, "Error COMPORT: [0x60200201] - Failure open COM-Port."},
        LineCase{STATUS_CLOSE_FAILED, true,
                 "Error COMPORT: [0x60200202] - Failure close COM-Port."},
        LineCase{UnnamedLinkCode(0x60200203), false, "Error COMPORT: Text not supported"},
        // system error numbers without a text
        LineCase{SystemErrorStatus(0x80004005), true, "Error WIN: [2147500037] -"},
        LineCase{SystemErrorStatus(0x60300000), false,
                 "Error WIN: [1613758464] - Text not supported"}));

TEST(ResultLines, SystemErrorsUseTheSystemText) {
    EXPECT_EQ(ResultLine(SystemErrorStatus(EACCES)),
              std::string("Error WIN: [13] - ") + std::strerror(EACCES));
    EXPECT_EQ(ResultLine(SystemErrorStatus(0x601FFFFF)).rfind("Error WIN: [1612709887]", 0), 0U);
    EXPECT_EQ(WinErrorText(EACCES), std::strerror(EACCES));
    EXPECT_EQ(WinErrorText(0x80004005), "");
}

TEST(ResultLines, LongestTableTextAndPortErrors) {
    EXPECT_EQ(StatusText(UnnamedLinkCode(0x60200010)).size(), 54U);
    EXPECT_EQ(PortErrorLine("Input/output error\r\n"), "Error COMPORT: Input/output error");
}

} // namespace
} // namespace marbek
