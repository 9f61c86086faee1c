#include "app/JsonText.h"

#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

struct EscapeCase {
    const char* name;
    std::string text;
    std::string json;
};

void PrintTo(const EscapeCase& c, std::ostream* out) {
    *out << c.name;
}

class JsonStringCases : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringCases, AreOneValidString) {
    EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
}

// Bytes that are no UTF-8 become U+FFFD one for one; a sequence that is
// valid stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringCases,
    testing::Values(EscapeCase{"Plain", "rom.hex", "\"rom.hex\""}, EscapeCase{"Empty", "", "\"\""},
                    EscapeCase{"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
                    EscapeCase{"ShortEscapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
                    EscapeCase{"OtherControls", std::string("\x00\x01\x1b\x1f\x7f", 5),
                               R"("\u0000\u0001\u001B\u001F\u007F")"},
                    EscapeCase{"SlashStays", "a/b", "\"a/b\""},
                    EscapeCase{"ValidUtf8", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80",
                               "\"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80\""},
                    EscapeCase{"Latin1Byte", "r\xf6m", "\"r\xef\xbf\xbdm\""},
                    EscapeCase{"LoneContinuation", "\x80", "\"\xef\xbf\xbd\""},
                    EscapeCase{"TruncatedAtEnd", "a\xe2\x82", "\"a\xef\xbf\xbd\xef\xbf\xbd\""},
                    EscapeCase{"TruncatedBeforeAscii", "\xc3(", "\"\xef\xbf\xbd(\""},
                    EscapeCase{"Overlong", "\xc0\xaf\xe0\x80\xaf",
                               "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
                    EscapeCase{"Surrogate", "\xed\xa0\x80",
                               "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
                    EscapeCase{"AboveUnicode", "\xf4\x90\x80\x80",
                               "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
                    EscapeCase{"LargestScalar", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
                    EscapeCase{"NoLeadF5", "\xf5\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonObject, WritesEachKindOfValueInOrder) {
    EXPECT_EQ(JsonObject({}), "{}");
    EXPECT_EQ(JsonObject({{"type", std::string("result")},
                          {"ok", false},
                          {"bytes", std::int64_t{65536}},
                          {"exit", std::int64_t{-1}},
                          {"seconds", 13.1049},
                          {"crc16", std::string("0x224F")}}),
              R"({"type":"result","ok":false,"bytes":65536,"exit":-1,"seconds":13.105,)"
              R"("crc16":"0x224F"})");
    EXPECT_EQ(JsonObject({{"na\"me", std::string("a\nb")}}), R"({"na\"me":"a\nb"})");
}

} // namespace
} // namespace marbek
