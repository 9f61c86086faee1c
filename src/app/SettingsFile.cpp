#include "SettingsFile.h"

#include "core/PrintableText.h"
#include "core/Utf8Path.h"
#include "os/AtomicFile.h"
#include "os/ConfigHome.h"
#include "os/ProgramFolder.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

namespace marbek {
namespace {

namespace fs = std::filesystem;

std::string TextFaultReason(SettingsTextFault fault) {
    switch (fault) {
    case SettingsTextFault::ZeroByte:
        return "not a text file (it holds a zero byte)";
    case SettingsTextFault::UnclosedSection:
        return "a section line lacks its \"]\"";
    case SettingsTextFault::NoOwnSection:
        return "not a MARBEK settings file (no [System], [Memory1], [Mirror1], [Memory2] or "
               "[Mirror2] section)";
    case SettingsTextFault::None:
        break;
    }
    return {};
}

// Why the file that path names is not this program's to read; empty when it
// is (or is missing).
std::string ReadReason(const os::FileRead& file) {
    switch (file.outcome) {
    case os::ReadOutcome::NotRegular:
        return "not a regular file";
    case os::ReadOutcome::DanglingLink:
        return "a symbolic link to a missing file, which is not created";
    case os::ReadOutcome::TooLarge:
        return "larger than 1 MB";
    case os::ReadOutcome::Failed:
        return std::string("cannot be read (") + std::strerror(file.error) + ")";
    case os::ReadOutcome::Read:
        return TextFaultReason(FindSettingsTextFault(file.content));
    case os::ReadOutcome::Missing:
        break;
    }
    return {};
}

// The longest a stored file name or port name can be: a path at Linux's
// PATH_MAX.
constexpr std::size_t kLongestStoredName = 4096;

// Whether every rewrite a run can make of content stays within
// kSettingsFileLimit: content with each of the keys set at its longest, as
// the run's values may be by the close.
bool EveryRewriteFits(std::string_view content) {
    // A rewrite adds the keys and replaces their values: far less than the
    // file itself, so only a file near the limit needs the trial.
    if (content.size() <= kSettingsFileLimit / 2) {
        return true;
    }
    sMemory longest;
    longest.FileName.assign(kLongestStoredName, 'x');
    for (std::uint32_t* field : {&longest.EpromType, &longest.Verify, &longest.LogFile,
                                 &longest.Reset, &longest.MirReset, &longest.MirLog}) {
        *field = 0x80000000U; // written as -2147483648, the longest
    }
    longest.ResetTime = std::numeric_limits<std::int32_t>::min();
    longest.MirResetTime = std::numeric_limits<std::int32_t>::min();
    const SettingsValues values{std::numeric_limits<int>::min(),
                                std::string(kLongestStoredName, 'x')};
    const auto text = UpdateSettingsText(content, values, longest, longest);
    return text && text->size() <= kSettingsFileLimit;
}

std::string AccessReason(os::ReplaceAccess access) {
    switch (access) {
    case os::ReplaceAccess::NoWritePermission:
        return "no write permission";
    case os::ReplaceAccess::OtherOwner:
        return "owned by another user or group, which a rewritten file would not keep";
    case os::ReplaceAccess::Allowed:
        break;
    }
    return {};
}

} // namespace

SettingsReadResult ReadSettings(const std::string& path, SettingsValues& values, sMemory& mem1,
                                sMemory& mem2) {
    const os::FileRead file = os::ReadRegularFile(path, kSettingsFileLimit);
    SettingsReadResult result;
    result.leftUnchanged = ReadReason(file);
    if (!result.leftUnchanged.empty()) {
        ApplyDefaultOptions(mem1);
        ApplyDefaultOptions(mem2);
        return result;
    }
    result.read = ParseSettingsText(file.content, values, mem1, mem2);
    for (const std::string& unread : values.unreadBases) {
        result.unreadValues.push_back(PrintableText(unread) + " in " +
                                      PrintableText(Utf8FromPath(PathFromUtf8(path).filename())) +
                                      " is no address: no base");
    }
    result.leftUnchanged = AccessReason(file.access);
    if (result.leftUnchanged.empty() && !EveryRewriteFits(file.content)) {
        result.leftUnchanged = "a rewrite could take it past 1 MB";
    }
    return result;
}

bool WriteSettings(const std::string& path, const SettingsValues& values, const sMemory& mem1,
                   const sMemory& mem2) {
    const os::FileRead file = os::ReadRegularFile(path, kSettingsFileLimit);
    if (file.outcome != os::ReadOutcome::Read && file.outcome != os::ReadOutcome::Missing) {
        return false;
    }
    const auto text = UpdateSettingsText(file.content, values, mem1, mem2);
    // The limit that reading holds to: a file written past it would not be
    // read again.
    return text && text->size() <= kSettingsFileLimit && os::ReplaceFile(path, *text);
}

SettingsPlace SettingsPlaceFor(const std::string& executablePath) {
    fs::path beside = PathFromUtf8(executablePath);
    beside.replace_extension(".INI");
    const fs::path folder = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
    if (os::IsUsersOwnFolder(Utf8FromPath(folder))) {
        return {Utf8FromPath(beside), {}};
    }

    const Result<fs::path> configHome = os::UserConfigHome();
    const fs::path inConfig = fs::path("marbek") / beside.filename();
    if (!configHome) {
        return {{},
                "Settings not kept: they would be kept as " + Utf8FromPath(inConfig) +
                    " in the user's settings folder, but " + configHome.Why() + ", and " +
                    PrintableText(Utf8FromPath(folder)) +
                    ", the program's folder, is not the user's own; this run starts with the "
                    "defaults"};
    }
    const fs::path folderInConfig = *configHome / "marbek";
    // A folder that cannot be made shows later as a failed write.
    std::error_code error;
    fs::create_directories(folderInConfig, error);
    return {Utf8FromPath(*configHome / inConfig), {}};
}

} // namespace marbek
