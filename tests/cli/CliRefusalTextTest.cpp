// Refusals whose words carry what the user needs to mend the command: the
// value or byte at fault, the system's own reason, the device tried.
#include "CliFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <ostream>
#include <string>

namespace marbek {
namespace {

using test::ShellQuote;

struct RefusalCase {
    const char* name;
    const char* args; // after the file names are put in: see Args
    int exitCode;
    const char* lastLine; // stderr's last line
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
    return out << c.name;
}

class CliRefusal : public test::CliFixture, public testing::WithParamInterface<RefusalCase> {};

TEST_P(CliRefusal, NamesWhatIsWrong) {
    const RefusalCase& c = GetParam();
    // A HEX record with a DEL byte where a digit belongs.
    Write("del.hex", ":0400100005060708D\x7F\n:00000001FF\n");
    const auto run = Cli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    const auto lines = test::Lines(run.err);
    ASSERT_FALSE(lines.empty()) << run.out;
    EXPECT_EQ(lines.back(), c.lastLine) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CliRefusal,
    testing::Values(
        // Ten digits overflow a 32-bit conversion: a usage error, never an abort.
        RefusalCase{"TenDigitResetTime", "send --simulator --reset 9999999999 del.hex", 2,
                    "marbek-cli: --reset: '9999999999' is not a reset time of 1 to 500 ms"},
        RefusalCase{"DelByteInARecord", "load del.hex", 1,
                    "marbek-cli: del.hex: bad record in line 1: not hexadecimal: byte 0x7F in "
                    "column 19"},
        // A bare name is a device under /dev: /dev/null is there and no terminal;
        // taken as a file of the working folder it would be missing instead.
        RefusalCase{"BareNameIsLookedForUnderDev", "test --port null", 1,
                    "marbek-cli: cannot open null: not a serial device"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

class CliLookup : public test::CliFixture {};

// The resolver's own words, whatever this machine's resolver says for a name
// that cannot exist (.invalid is reserved for that).
TEST_F(CliLookup, FailedNameLookupGivesTheResolversReason) {
    const char* host = "no-such-box.invalid";
    addrinfo* found = nullptr;
    const int code = ::getaddrinfo(host, "4000", nullptr, &found);
    if (found != nullptr) {
        ::freeaddrinfo(found);
    }
    ASSERT_NE(code, 0) << host << " resolves here";
    const auto run = Cli(std::string("test --port socket://") + host + ":4000");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const auto lines = test::Lines(run.err);
    ASSERT_FALSE(lines.empty()) << run.out;
    EXPECT_EQ(lines.back(), std::string("marbek-cli: cannot connect to ") + host +
                                ":4000: " + ::gai_strerror(code));
}

} // namespace
} // namespace marbek
