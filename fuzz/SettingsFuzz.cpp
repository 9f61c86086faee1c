// The settings file reader and writer on arbitrary files. The input is the
// file. Checks:
//   - a file that fails to read leaves both records at their defaults and
//     the selector index as it was;
//   - a file that reads can be written back (its other content kept), and
//     reads back to the same values;
//   - after one write, writing what was read back changes no byte (the
//     first write may drop what the file format does not keep).
// The file lives in a scratch folder, since a write goes through a temporary
// file and rename(2) beside it: under $MARBEK_FUZZ_SCRATCH when set (scripts/fuzz
// sets it and removes it, also after a crash), otherwise under /dev/shm
// (memory: the write's fsync costs nothing there).
#include "FuzzCheck.h"
#include "core/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A folder for the whole run, removed when the fuzzer ends normally.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::error_code error;
        const char* scratch = std::getenv("MARBEK_FUZZ_SCRATCH");
        const fs::path base = scratch != nullptr && *scratch != '\0' ? fs::path(scratch)
                              : fs::is_directory("/dev/shm", error)  ? fs::path("/dev/shm")
                                                                     : fs::temp_directory_path();
        std::string name = (base / "marbek-settings-fuzz-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(name.data()) != nullptr);
        path_ = name;
    }
    ~ScratchFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    [[nodiscard]] std::string File(const char* name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameOptions(const marbek::sMemory& a, const marbek::sMemory& b) {
    return a.FileName == b.FileName && a.EpromType == b.EpromType && a.Verify == b.Verify &&
           a.LogFile == b.LogFile && a.Reset == b.Reset && a.ResetTime == b.ResetTime &&
           a.MirReset == b.MirReset && a.MirResetTime == b.MirResetTime && a.MirLog == b.MirLog;
}

bool HasDefaults(const marbek::sMemory& r) {
    marbek::sMemory defaults = r;
    marbek::ApplyDefaultOptions(defaults);
    return SameOptions(r, defaults);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchFolder folder;
    const std::string path = folder.File("marbek.INI");
    WriteFile(path, data, size);

    constexpr int kSentinel = 0x5EED;
    marbek::SettingsValues values{kSentinel};
    marbek::sMemory mem1;
    marbek::sMemory mem2;
    mem1.EpromType = 77; // not a default: a failed read must reset it
    if (!marbek::ReadSettings(path, values, mem1, mem2)) {
        FUZZ_CHECK(values.box == kSentinel);
        FUZZ_CHECK(HasDefaults(mem1) && HasDefaults(mem2));
        return 0;
    }

    // The first write may still drop what is not kept (stray text, empty
    // sections); from then on a write of what was read back is stable.
    std::string previous;
    for (int round = 0; round < 3; ++round) {
        FUZZ_CHECK(marbek::WriteSettings(path, values, mem1, mem2));
        const std::string written = ReadFile(path);
        marbek::SettingsValues again{kSentinel};
        marbek::sMemory again1;
        marbek::sMemory again2;
        FUZZ_CHECK(marbek::ReadSettings(path, again, again1, again2));
        FUZZ_CHECK(again.box == values.box);
        FUZZ_CHECK(SameOptions(again1, mem1));
        FUZZ_CHECK(SameOptions(again2, mem2));
        FUZZ_CHECK(round < 2 || written == previous);
        previous = written;
    }
    return 0;
}
