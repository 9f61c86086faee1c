// The window writes its settings file only over a file that is its own: on
// real files, the memo line at start, and what the close leaves.
#include "WindowFixture.h"
#include "app/SettingsFile.h"
#include "gui/RadioGroup.h"
#include "support/KeptEnvironment.h"

#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace marbek::test {
namespace {

namespace fs = std::filesystem;

// How the settings file is laid out before the window starts.
enum class Layout {
    Plain,            // the settings path holds the text
    LinkToPasswdCopy, // the settings path links to a copy of /etc/passwd
    LinkToOwnFile,    // the settings path links to a file that holds the text
    ReadOnly,         // the text, with no write permission for anyone
    OverTheLimit,     // the text, then a hole to 2 MB
    AtTheLimit,       // the text, then a comment to exactly 1 MB
    DanglingLink,     // the settings path links to a file that is missing
};

struct FileCase {
    const char* name;
    Layout layout;
    std::string text;
    const char* reason; // the memo line's; nullptr: no line, the close writes
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsFileAtStart : public WindowTest, public testing::WithParamInterface<FileCase> {
  protected:
    // Lays the file out; returns the file the settings path finally names.
    std::string LayOut(const FileCase& c) {
        const std::string target = dir.File("target.INI");
        switch (c.layout) {
        case Layout::Plain:
            WriteText(settingsPath, c.text);
            return settingsPath;
        case Layout::LinkToPasswdCopy:
            fs::copy_file("/etc/passwd", target);
            fs::create_symlink(target, settingsPath);
            return target;
        case Layout::LinkToOwnFile:
            WriteText(target, c.text);
            fs::create_symlink("target.INI", settingsPath);
            return target;
        case Layout::ReadOnly:
            WriteText(settingsPath, c.text);
            EXPECT_EQ(::chmod(settingsPath.c_str(), 0444), 0);
            return settingsPath;
        case Layout::OverTheLimit:
            WriteText(settingsPath, c.text);
            fs::resize_file(settingsPath, 2 * kSettingsFileLimit);
            return settingsPath;
        case Layout::AtTheLimit:
            WriteText(settingsPath, c.text + ";" +
                                        std::string(kSettingsFileLimit - c.text.size() - 2, '-') +
                                        "\n");
            return settingsPath;
        case Layout::DanglingLink:
            fs::create_symlink(target, settingsPath);
            return target;
        }
        return settingsPath;
    }
};

TEST_P(SettingsFileAtStart, SaysOnceWhatItLeavesAlone) {
    const FileCase& c = GetParam();
    const std::string target = LayOut(c);
    const Bytes before = ReadBytes(target);
    Start();
    if (c.reason != nullptr) {
        EXPECT_EQ(MemoLines(), QStringList(QString::fromStdString("Settings file " + settingsPath +
                                                                  " left unchanged: " + c.reason)));
    } else {
        EXPECT_TRUE(MemoLines().isEmpty()) << MemoLines().join('|').toStdString();
    }
    Click(form->MemoryRadioGroup->Button(3));
    ASSERT_TRUE(Close());
    EXPECT_TRUE(errors.empty());
    if (c.layout == Layout::DanglingLink) {
        EXPECT_FALSE(fs::exists(target)) << "made where the link points";
    }
    if (c.layout == Layout::LinkToPasswdCopy || c.layout == Layout::LinkToOwnFile ||
        c.layout == Layout::DanglingLink) {
        EXPECT_TRUE(fs::is_symlink(settingsPath)) << "the link stays a link";
    }
    const std::string after = ReadText(target);
    if (c.reason != nullptr) {
        EXPECT_EQ(ReadBytes(target), before) << "changed:\n" << after.substr(0, 400);
    } else {
        EXPECT_NE(after.find("Box=3\n"), std::string::npos) << after;
        EXPECT_NE(after.find("Mir2Log="), std::string::npos) << after;
    }
}

constexpr const char* kNotOurs = "not a MARBEK settings file (no [System], [Memory1], [Mirror1], "
                                 "[Memory2] or [Mirror2] section)";

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileAtStart,
    testing::Values(
        FileCase{"LinkToACopyOfThePasswordFile", Layout::LinkToPasswdCopy, "", kNotOurs},
        FileCase{"LinkToItsOwnFile", Layout::LinkToOwnFile, "[System]\nBox=1\n", nullptr},
        FileCase{"AnotherProgramsIni", Layout::Plain, "[Window]\nLeft=10\n", kNotOurs},
        FileCase{"ReadOnlyForEveryoneRootIncluded", Layout::ReadOnly, "[System]\nBox=1\n",
                 "no write permission"},
        FileCase{"LargerThanOneMegabyte", Layout::OverTheLimit, "[System]\nBox=1\n",
                 "larger than 1 MB"},
        FileCase{"EmptyFile", Layout::Plain, "", nullptr},
        // Rewritten, it would pass the limit and never be read again.
        FileCase{"ExactlyOneMegabyte", Layout::AtTheLimit, "[System]\nBox=1\n",
                 "a rewrite could take it past 1 MB"},
        // Followed, it would make a file wherever the link points.
        FileCase{"DanglingLink", Layout::DanglingLink, "",
                 "a symbolic link to a missing file, which is not created"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, NoteLineStaysInPlaceThroughARun) {
    WriteSettings("[System]\nBox=1\n[Memory1]\nbench rig: EPROM 27C256 only\nMem1EpromType=4\n");
    Start();
    EXPECT_TRUE(MemoLines().isEmpty());
    ASSERT_TRUE(Close());
    EXPECT_NE(SettingsText().find("[Memory1]\n\nbench rig: EPROM 27C256 only\nMem1EpromType=4\n"),
              std::string::npos)
        << SettingsText();
}

// The run began from defaults, not from the file: a file that was put right
// while the window ran must not get the defaults written over it.
TEST_F(WindowTest, FileLeftAloneAtStartIsLeftAloneAtCloseEvenIfMendedMeanwhile) {
    WriteSettings("[Window]\nLeft=10\n");
    Start();
    ASSERT_EQ(MemoLines().size(), 1);
    const std::string mended = "[Window]\nLeft=10\n[System]\nBox=2\n";
    WriteSettings(mended);
    ASSERT_TRUE(Close());
    EXPECT_EQ(SettingsText(), mended);
}

// An installed window started without HOME and XDG_CONFIG_HOME has no place
// for its settings: it starts with the defaults, says where they would
// have been and why not, and writes nothing at close, least of all into its
// program folder.
TEST_F(WindowTest, NoPlaceForTheSettingsStartsWithTheDefaultsAndWritesNothing) {
    const SettingsPlace place = [] {
        const test::KeptEnvironment kept({"HOME", "XDG_CONFIG_HOME"});
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        return SettingsPlaceFor("/usr/bin/marbek");
    }();
    ASSERT_EQ(place.path, "");
    settingsPath = place.path;
    settingsNotKept = place.notKept;
    Start();
    EXPECT_EQ(MemoLines(), QStringList{QString::fromStdString(place.notKept)});
    EXPECT_EQ(form->MemoryRadioGroup->ItemIndex(), 0);
    EXPECT_EQ(Mem(1).EpromType, 1U);
    Click(form->MemoryRadioGroup->Button(1));
    ASSERT_TRUE(Close());
    EXPECT_FALSE(fs::exists("/usr/bin/marbek.INI"));
    EXPECT_TRUE(fs::is_empty(dir.Path())) << "written into the working folder";
}

} // namespace
} // namespace marbek::test
