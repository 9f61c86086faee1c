/*
 * Pins down which strings TryStrToInt turns into a 32-bit number and how StrToInt reports a
 * refusal. A parameterised test runs a table of texts with their expected values, where an empty
 * optional means the text must be rejected. A plain test then checks the throwing variant, whose
 * exception carries the sentence that IntConversionErrorText builds around the rejected text.
 */
#include "core/IntText.h"

#include <gtest/gtest.h>
#include <optional>

namespace marbek {
namespace {

struct IntCase {
    const char* text;
    std::optional<std::int32_t> value;
};

void PrintTo(const IntCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class IntConversion : public testing::TestWithParam<IntCase> {};

TEST_P(IntConversion, AcceptsOnlyWholeNumbers) {
    EXPECT_EQ(TryStrToInt(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Hexadecimal digits are taken as a 32-bit pattern, so $FFFFFFFF is -1 and $80000000 is the
// minimum, while decimal text must stay in the signed range and 2147483648 is refused. Leading
// spaces pass, but a leading tab or a trailing space does not.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntConversion,
    testing::Values(
        IntCase{"4096", 4096}, IntCase{"$1000", 4096}, IntCase{"0x1000", 4096},
        IntCase{"0X1000", 4096}, IntCase{"x1000", 4096}, IntCase{"X1000", 4096},
        IntCase{"$ff", 255}, IntCase{"0", 0}, IntCase{"  12", 12}, IntCase{"-5", -5},
        IntCase{"+7", 7}, IntCase{"-$10", -16}, IntCase{"007", 7},
        IntCase{"2147483647", 2147483647},
        IntCase{"-2147483648", std::numeric_limits<std::int32_t>::min()}, IntCase{"$FFFFFFFF", -1},
        IntCase{"$80000000", std::numeric_limits<std::int32_t>::min()},
        // not numbers
        IntCase{"", std::nullopt}, IntCase{" ", std::nullopt}, IntCase{"12 ", std::nullopt},
        IntCase{"\t12", std::nullopt}, IntCase{"abc", std::nullopt}, IntCase{"1000h", std::nullopt},
        IntCase{"0x", std::nullopt}, IntCase{"$", std::nullopt}, IntCase{"-", std::nullopt},
        IntCase{"0x1g", std::nullopt}, IntCase{"1e3", std::nullopt}, IntCase{"- 5", std::nullopt},
        IntCase{"--5", std::nullopt}, IntCase{"2147483648", std::nullopt},
        IntCase{"-2147483649", std::nullopt}, IntCase{"$100000000", std::nullopt},
        IntCase{"99999999999999999999", std::nullopt}));

TEST(IntConversion, ErrorCarriesTheText) {
    EXPECT_EQ(IntConversionErrorText("abc"), "'abc' ist kein gültiger Integerwert");
    try {
        (void)StrToInt("");
        FAIL() << "no error raised";
    } catch (const IntConversionError& e) {
        EXPECT_STREQ(e.what(), "'' ist kein gültiger Integerwert");
    }
    EXPECT_EQ(StrToInt("$1000"), 4096);
}

} // namespace
} // namespace marbek
