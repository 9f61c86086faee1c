#include "core/Utf8Path.h"

#include "core/InputFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

// Linux file names are bytes: names that are UTF-8 and names that are not
// must reach the system unchanged, and come back unchanged.
TEST(Utf8Path, NamesKeepTheirBytes) {
    test::TempDir dir;
    for (const std::string name :
         {"plain.hex", "Grüße-Ωμέγα.hex", "latin1-\xe4.hex", "\xff\xfe.bin"}) {
        const std::string path = dir.File(name);
        EXPECT_EQ(Utf8FromPath(PathFromUtf8(path)), path);
        EXPECT_EQ(Utf8FromPath(PathFromUtf8(path).filename()), name);

        test::WriteText(path, "x");
        const Result<InputFile> file = OpenInputFile(path);
        ASSERT_TRUE(file) << name << ": " << file.Why();
        EXPECT_EQ(file->size, 1U);
        EXPECT_EQ(std::fgetc(file->get()), 'x');
        EXPECT_TRUE(FilePtr(OpenFileUtf8(path, "rb"))) << name;
    }
    EXPECT_FALSE(FilePtr(OpenFileUtf8(dir.File("missing\xff"), "rb")));
}

} // namespace
} // namespace marbek
