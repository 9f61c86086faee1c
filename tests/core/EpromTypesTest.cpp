#include "core/EpromTypes.h"

#include "core/Memory.h"

#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace marbek {
namespace {

struct EpromCase {
    int index;
    std::uint32_t code;
    std::uint32_t size;
};

void PrintTo(const EpromCase& c, std::ostream* out) {
    *out << "item " << c.index;
}

class EpromLookup : public testing::TestWithParam<EpromCase> {};

TEST_P(EpromLookup, WritesTypeAndSizeTogether) {
    sMemory record;
    // Neither 99 is a valid result, so a field that was left alone shows up.
    record.EpromType = 99;
    record.EpromSize = 99;
    ApplyEpromIndex(record, GetParam().index);
    EXPECT_EQ(record.EpromType, GetParam().code);
    EXPECT_EQ(record.EpromSize, GetParam().size);
}

// Within 0 to 5 the code is the index plus 1 and the size is 2048 doubled index times: index 3
// gives 4 and 16384. Outside that range both become 0.
INSTANTIATE_TEST_SUITE_P(BoxItems, EpromLookup,
                         testing::Values(EpromCase{0, 1, 2048}, EpromCase{1, 2, 4096},
                                         EpromCase{2, 3, 8192}, EpromCase{3, 4, 16384},
                                         EpromCase{4, 5, 32768}, EpromCase{5, 6, 65536},
                                         EpromCase{-1, 0, 0}, EpromCase{6, 0, 0},
                                         EpromCase{-100, 0, 0}));

TEST(EpromTypes, NamesMapToBoxItemsInOrder) {
    const char* names[] = {"2716", "2732", "2764", "27128", "27256", "27512"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(EpromIndexForName(names[i]), i) << names[i];
        EXPECT_EQ(EpromTypes()[static_cast<std::size_t>(i)].name, names[i]);
    }
    EXPECT_FALSE(EpromIndexForName("2708").has_value());
    EXPECT_FALSE(EpromIndexForName("").has_value());
}

// CMOS parts are marked with a C after the 27: 27C256 is a 27256.
TEST(EpromTypes, NamesAsChipsAreMarked) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"27C16", 0},   {"27C32", 1},   {"27C64", 2},    {"27C128", 3},
        {"27C256", 4},  {"27C512", 5},  {"27c256", 4},   {"27C2708", std::nullopt},
        {"27C", {}},    {"2C7256", {}}, {"27CC256", {}}, {"27X256", {}},
        {"28C256", {}}, {"27C257", {}}, {"27C2560", {}}, {"C27256", {}},
    };
    for (const auto& [name, index] : cases) {
        EXPECT_EQ(EpromIndexForName(name), index) << name;
    }
}

} // namespace
} // namespace marbek
