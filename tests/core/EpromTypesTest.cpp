/*
 * Checks the table of EPROM types in both directions: from a list index to the type code and size
 * that ApplyEpromIndex writes into a record, and from a name back to its index.
 */
#include "core/EpromTypes.h"

#include "core/Memory.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace marbek
