#include "app/OptionRules.h"

#include "app/ImageChecksum.h"
#include "core/Checksum.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <ostream>
#include <variant>

namespace marbek {
namespace {

// Which fields the controls of each entry edit.
struct FieldCase {
    int entry;
    EntryKind kind;
    int record;  // 1 or 2; 0: none
    int imageNo; // buffer shown
    bool switchFields;
};

void PrintTo(const FieldCase& c, std::ostream* out) {
    *out << "entry " << c.entry;
}

class EntryFieldsTable : public testing::TestWithParam<FieldCase> {};

TEST_P(EntryFieldsTable, PointAtTheEntrysRecord) {
    const FieldCase& c = GetParam();
    // Two separate records, since the test compares addresses: equal contents in both wouldn't
    // show which one a pointer leads to.
    sMemory mem1;
    sMemory mem2;
    const EntryFields fields = FieldsForEntry(mem1, mem2, c.entry);
    EXPECT_EQ(fields.kind, c.kind);
    EXPECT_EQ(fields.imageNo, c.imageNo);
    // Without an entry each pointer is null, so a caller must test before writing. The early
    // return keeps the code below from picking mem2 for record 0.
    if (c.record == 0) {
        EXPECT_EQ(fields.record, nullptr);
        EXPECT_EQ(fields.verify, nullptr);
        EXPECT_EQ(fields.logFlag, nullptr);
        EXPECT_EQ(fields.resetFlag, nullptr);
        EXPECT_EQ(fields.resetTime, nullptr);
        return;
    }
    sMemory& record = c.record == 1 ? mem1 : mem2;
    EXPECT_EQ(fields.record, &record);
    if (c.switchFields) {
        // Verify exists for images only, so a switch entry has null here even though its other
        // pointers are set.
        EXPECT_EQ(fields.verify, nullptr);
        EXPECT_EQ(fields.logFlag, &record.MirLog);
        EXPECT_EQ(fields.resetFlag, &record.MirReset);
        EXPECT_EQ(fields.resetTime, &record.MirResetTime);
    } else {
        EXPECT_EQ(fields.verify, &record.Verify);
        EXPECT_EQ(fields.logFlag, &record.LogFile);
        EXPECT_EQ(fields.resetFlag, &record.Reset);
        EXPECT_EQ(fields.resetTime, &record.ResetTime);
    }
}

// Entries 2 and 3 lead to the same records as 0 and 1 but to other fields. -1 and 4 are the
// nearest numbers outside the range.
INSTANTIATE_TEST_SUITE_P(Entries, EntryFieldsTable,
                         testing::Values(FieldCase{0, EntryKind::Image, 1, 1, false},
                                         FieldCase{1, EntryKind::Image, 2, 2, false},
                                         FieldCase{2, EntryKind::Switch, 1, 1, true},
                                         FieldCase{3, EntryKind::Switch, 2, 2, true},
                                         FieldCase{-1, EntryKind::None, 0, 0, false},
                                         FieldCase{4, EntryKind::None, 0, 0, false}));

TEST(DumpImageAtActivation, Image1ForEntries0And2Only) {
    EXPECT_EQ(DumpImageAtActivation(0), 1);
    EXPECT_EQ(DumpImageAtActivation(2), 1);
    EXPECT_EQ(DumpImageAtActivation(1), 2);
    EXPECT_EQ(DumpImageAtActivation(3), 2);
    // Anything other than 0 and 2 falls to image 2, even -1, for which FieldsForEntry gives no
    // image at all.
    EXPECT_EQ(DumpImageAtActivation(-1), 2);
}

// One rule for every reset time: shown, stored, typed and sent alike.
TEST(ResetTimeRule, OneToFiveHundredEverywhere) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t ms;
        bool valid;
    };
    // Both ends with their outer neighbours, 0 and 501, and the extremes of the type, where a
    // check by subtraction could overflow.
    const Case cases[] = {{1, true},    {5, true},     {10, true},   {120, true},
                          {500, true},  {0, false},    {501, false}, {-5, false},
                          {999, false}, {kMin, false}, {kMax, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsResetTime(c.ms), c.valid) << c.ms;
        EXPECT_EQ(StoresTypedResetTime(c.ms), c.valid) << c.ms;
        // A valid time is shown as it is, any other as 50; it isn't clamped to the nearer end, so
        // 501 gives 50 and not 500.
        EXPECT_EQ(ShownResetTime(c.ms), c.valid ? c.ms : 50) << c.ms;
    }
}

TEST(ResetTimeRule, TypedTextIsDecimalDigitsInRange) {
    struct Case {
        const char* text;
        bool valid;
    };
    // A leading zero is fine, but a sign, a blank, a hex prefix or a trailing letter isn't. The
    // eleven nines don't fit into 32 bits and must be refused, not wrapped into the range.
    const Case cases[] = {{"1", true},     {"500", true},          {"050", true},
                          {"0", false},    {"501", false},         {"999", false},
                          {"", false},     {"-1", false},          {" 50", false},
                          {"0x32", false}, {"99999999999", false}, {"5a", false}};
    for (const Case& c : cases) {
        // An empty problem text means valid, and it must agree with ReadResetTime for each text.
        EXPECT_EQ(ResetTimeProblem(c.text).empty(), c.valid) << c.text;
        EXPECT_EQ(ReadResetTime(c.text).has_value(), c.valid) << c.text;
    }
    EXPECT_EQ(ReadResetTime("050"), 50);
    EXPECT_EQ(ReadResetTime("500"), 500);
    EXPECT_EQ(ResetTimeProblem("999"), "'999' is not a reset time of 1 to 500 ms");
    // Control characters are escaped in the message, so it stays on one line.
    EXPECT_EQ(ResetTimeProblem("\n"), "'\\n' is not a reset time of 1 to 500 ms");
}

// What a send carries from the field: the number the integer conversion
// reads, or the text itself when it reads none (the reset step quotes it).
TEST(ResetTimeRule, FieldTextBecomesANumberOrStaysTextForItsLine) {
    EXPECT_EQ(std::get<std::int32_t>(ResetTimeFieldFrom("50")), 50);
    // The conversion takes "$" as a hex prefix, so "$10" is 16. ReadResetTime accepts decimal
    // digits only.
    EXPECT_EQ(std::get<std::int32_t>(ResetTimeFieldFrom("$10")), 16);
    // No range check at this step: 999 passes as a number and has to be refused later.
    EXPECT_EQ(std::get<std::int32_t>(ResetTimeFieldFrom("999")), 999);
    for (const char* text : {"", "abc", "5a"}) {
        const ResetTimeField field = ResetTimeFieldFrom(text);
        // Fatal, because std::get would throw on the other alternative.
        ASSERT_TRUE(std::holds_alternative<UnreadResetTime>(field)) << text;
        EXPECT_EQ(std::get<UnreadResetTime>(field).text, text);
    }
}

TEST(BaseFieldRule, EmptyOrZeroIsNoBaseOtherTextIsRefused) {
    EXPECT_EQ(ReadBaseField("").base, std::nullopt);
    EXPECT_TRUE(ReadBaseField("").Readable());
    EXPECT_EQ(ReadBaseField("0").base, std::nullopt);
    EXPECT_EQ(ReadBaseField("0xE000").base, 0xE000U);
    EXPECT_EQ(ReadBaseField("$C000").base, 0xC000U);
    const BaseFieldReading bad = ReadBaseField("0xC0OO");
    EXPECT_FALSE(bad.Readable());
    EXPECT_EQ(bad.base, std::nullopt) << "not the part before the mistake";
    EXPECT_EQ(bad.problem, "Base address '0xC0OO' is not an address (57344, 0xE000 or $E000)");
    EXPECT_EQ(bad.why, "'O' is no hexadecimal digit");
}

TEST(ChecksumFieldRule, EmptyIsNoneOtherTextIsRefusedWithTheWordsOfTheWindow) {
    EXPECT_EQ(ReadChecksumField("").checksum, std::nullopt);
    EXPECT_TRUE(ReadChecksumField("").Readable());
    EXPECT_EQ(ReadChecksumField("neg8@8191").checksum, ParseChecksumText("neg8@0x1FFF"));
    const ChecksumFieldReading bad = ReadChecksumField("neg9@0x1FFF\n");
    EXPECT_FALSE(bad.Readable());
    EXPECT_EQ(bad.checksum, std::nullopt);
    EXPECT_EQ(bad.problem, "Checksum " + NotAChecksumText("neg9@0x1FFF\n"));
    EXPECT_EQ(bad.problem.substr(0, 43), "Checksum 'neg9@0x1FFF\\n' is not a checksum:");
}

TEST(PendingOffset, SaidOnlyForANumberOtherThanTheLoadedOffset) {
    EXPECT_EQ(PendingOffsetText("0x1000", 0), "Offset 0x1000 applies at the next load: F5");
    EXPECT_EQ(PendingOffsetText("4096", 0), "Offset 0x1000 applies at the next load: F5");
    EXPECT_EQ(PendingOffsetText("$10", 0x1000), "Offset 0x0010 applies at the next load: F5");
    EXPECT_EQ(PendingOffsetText("-1", 0), "Offset -1 applies at the next load: F5");
    EXPECT_EQ(PendingOffsetText("0x1000", 0x1000), "");
    EXPECT_EQ(PendingOffsetText("1O00", 0), "") << "the load says what is wrong with it";
    EXPECT_EQ(PendingOffsetText("", 0), "");
}

TEST(SendOnChangeWait, NamesTheFileWithoutItsFolder) {
    EXPECT_EQ(SendOnChangeWaitText("/home/me/build/demo.hex"),
              "Send on change waits for demo.hex to be opened or reloaded");
    EXPECT_EQ(SendOnChangeWaitText("/tmp/a\nb.hex"),
              "Send on change waits for a\\nb.hex to be opened or reloaded");
}

TEST(EpromItemForType, KeepsForZeroClearsForUnknown) {
    // No value means that the list keeps its item, while -1 clears it. Callers must not treat the
    // two alike.
    EXPECT_EQ(EpromItemForType(0), std::nullopt);
    EXPECT_EQ(EpromItemForType(1), 0);
    EXPECT_EQ(EpromItemForType(6), 5);
    EXPECT_EQ(EpromItemForType(7), -1);
    // The largest unsigned value must count as unknown and not wrap to a small item number when
    // converted.
    EXPECT_EQ(EpromItemForType(0xFFFFFFFFU), -1);
}

// The port box's item and text as the link sees them.
struct PortBoxCase {
    const char* name;
    int currentItem;
    const char* text;
    int itemIndex;
};

void PrintTo(const PortBoxCase& c, std::ostream* out) {
    *out << c.name;
}

class PortBoxTable : public testing::TestWithParam<PortBoxCase> {};

TEST_P(PortBoxTable, NamesAnInterfaceOrNone) {
    const PortBoxCase& c = GetParam();
    const PortChoice choice = PortChoiceFromBox(c.currentItem, c.text);
    EXPECT_EQ(choice.itemIndex, c.itemIndex);
    // The text is passed on unchanged even when no interface is chosen.
    EXPECT_EQ(choice.text, c.text);
}

// A typed text without a list entry gets index 0, so it isn't taken for "none". The notice and the
// empty text give -1 even over an entry. A single blank is not empty and counts as typed text.
INSTANTIATE_TEST_SUITE_P(
    Texts, PortBoxTable,
    testing::Values(PortBoxCase{"ListedEntry", 2, "/dev/ttyUSB1", 2},
                    PortBoxCase{"TypedWithoutEntry", -1, "/dev/pts/4", 0},
                    PortBoxCase{"TypedOverAnEntry", 1, "/dev/pts/4", 1},
                    PortBoxCase{"NoInterfaceText", -1, "no interface found", -1},
                    PortBoxCase{"NoInterfaceTextOverAnEntry", 0, "no interface found", -1},
                    PortBoxCase{"Empty", 0, "", -1}, PortBoxCase{"Blank", -1, " ", 0}),
    [](const testing::TestParamInfo<PortBoxCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbek
