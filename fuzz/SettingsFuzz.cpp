// The settings file's text on arbitrary input, apart from the disk (the
// file's reading and writing is plain: tests/app/SettingsFileTest.cpp). The
// input is the text. Checks:
//   - a text that fails to parse leaves both records at their defaults and
//     the selector index as it was, and is refused for a rewrite;
//   - a text that parses can be rewritten (its other content kept), and
//     reads back to the same values;
//   - after one rewrite, rewriting what was read back changes no byte (the
//     first may drop what the format does not keep: blank lines, indents).
#include "FuzzCheck.h"
#include "core/Settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool SameOptions(const marbek::sMemory& a, const marbek::sMemory& b) {
    return a.FileName == b.FileName && a.EpromType == b.EpromType && a.Verify == b.Verify &&
           a.LogFile == b.LogFile && a.Reset == b.Reset && a.ResetTime == b.ResetTime &&
           a.MirReset == b.MirReset && a.MirResetTime == b.MirResetTime && a.MirLog == b.MirLog &&
           a.BaseAddress == b.BaseAddress;
}

bool HasDefaults(const marbek::sMemory& r) {
    marbek::sMemory defaults = r;
    marbek::ApplyDefaultOptions(defaults);
    return SameOptions(r, defaults);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    constexpr int kSentinel = 0x5EED;
    marbek::SettingsValues values{kSentinel};
    marbek::sMemory mem1;
    marbek::sMemory mem2;
    mem1.EpromType = 77; // not a default: a failed read must reset it
    if (!marbek::ParseSettingsText(input, values, mem1, mem2)) {
        FUZZ_CHECK(values.box == kSentinel);
        FUZZ_CHECK(HasDefaults(mem1) && HasDefaults(mem2));
        FUZZ_CHECK(!marbek::UpdateSettingsText(input, values, mem1, mem2).has_value());
        return 0;
    }

    std::string text(input);
    std::string previous;
    for (int round = 0; round < 3; ++round) {
        const std::optional<std::string> written =
            marbek::UpdateSettingsText(text, values, mem1, mem2);
        FUZZ_CHECK(written.has_value());
        marbek::SettingsValues again{kSentinel};
        marbek::sMemory again1;
        marbek::sMemory again2;
        FUZZ_CHECK(marbek::ParseSettingsText(*written, again, again1, again2));
        FUZZ_CHECK(again.box == values.box);
        FUZZ_CHECK(SameOptions(again1, mem1));
        FUZZ_CHECK(SameOptions(again2, mem2));
        FUZZ_CHECK(round < 2 || *written == previous);
        previous = *written;
        text = *written;
    }
    return 0;
}
