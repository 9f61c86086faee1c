#include "Settings.h"

#include "Digits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <variant>
#include <vector>

// SimpleIni in its char-only form: the file's bytes pass through unchanged,
// so no Unicode converter is needed. The Debian package keeps the template
// bodies behind SI_IMPLEMENTATION; upstream ignores the macro.
#define SI_NO_CONVERSION
#ifndef SI_IMPLEMENTATION
#define SI_IMPLEMENTATION
#endif
#include <SimpleIni.h>

namespace marbek {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kDefaultEpromType = 1;
constexpr std::int32_t kDefaultResetTime = 50;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One key of a record: its section and key are the stems followed by the
// record number ("Memory" "1", "Mem" "1" "ResetTime").
struct RecordKey {
    const char* sectionStem;
    const char* keyStem;
    const char* keyTail;
    std::variant<std::int32_t sMemory::*, std::uint32_t sMemory::*, std::string sMemory::*> field;
};

constexpr std::array<RecordKey, 9> kRecordKeys{{
    {"Memory", "Mem", "ResetTime", &sMemory::ResetTime},
    {"Memory", "Mem", "Reset", &sMemory::Reset},
    {"Memory", "Mem", "EpromType", &sMemory::EpromType},
    {"Memory", "Mem", "LogFile", &sMemory::LogFile},
    {"Memory", "Mem", "Verify", &sMemory::Verify},
    {"Memory", "Mem", "Filename", &sMemory::FileName},
    {"Mirror", "Mir", "Reset", &sMemory::MirReset},
    {"Mirror", "Mir", "ResetTime", &sMemory::MirResetTime},
    {"Mirror", "Mir", "Log", &sMemory::MirLog},
}};

struct KeyName {
    std::string section;
    std::string key;
};

KeyName NameOf(const RecordKey& key, int recordNo) {
    const std::string no = std::to_string(recordNo);
    return {key.sectionStem + no, key.keyStem + no + key.keyTail};
}

template <class... F> struct Overload : F... { using F::operator()...; };
template <class... F> Overload(F...) -> Overload<F...>;

// ---- integers ---------------------------------------------------------------

// The 32 bits a stored integer stands for, or nothing when the text is not
// one. maxPositive is the largest decimal value the field accepts.
std::optional<std::uint32_t> ParseStoredInt(std::string_view text,
                                            std::uint64_t maxPositive) noexcept {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto value = ParseDigits(text.substr(2), 16, 0xFFFFFFFFU);
        return value ? std::optional(static_cast<std::uint32_t>(*value)) : std::nullopt;
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const auto value = ParseDigits(text, 10, negative ? 0x80000000U : maxPositive);
    if (!value) {
        return std::nullopt;
    }
    // Two's complement: -1 is 0xFFFFFFFF.
    return static_cast<std::uint32_t>(negative ? 0 - *value : *value);
}

std::optional<std::int32_t> ParseSigned(std::string_view text) noexcept {
    const auto bits =
        ParseStoredInt(text, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
    return bits ? std::optional(static_cast<std::int32_t>(*bits)) : std::nullopt;
}

std::optional<std::uint32_t> ParseUnsigned(std::string_view text) noexcept {
    return ParseStoredInt(text, std::numeric_limits<std::uint32_t>::max());
}

// ---- file names -------------------------------------------------------------

bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsQuote(char c) noexcept {
    return c == '"' || c == '\'';
}

std::string UnquoteName(std::string_view text) {
    if (text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

// The text that reads back as name. SimpleIni trims blanks around a value and
// we strip one pair of quotes, so such names get a pair of quotes around
// them. A line break would end the value early and turn the rest of the name
// into lines of the file, so such a name is not stored.
std::string QuoteName(const std::string& name) {
    if (name.find_first_of("\r\n") != std::string::npos) {
        return {};
    }
    if (!name.empty() && (IsBlank(name.front()) || IsBlank(name.back()) || IsQuote(name.front()))) {
        return '"' + name + '"';
    }
    return name;
}

// ---- reading the file -------------------------------------------------------

enum class FileState { Missing, Unreadable, Read };

// The whole file. Opened without blocking and checked to be a regular file
// before anything is read, so a FIFO or a device never stalls the caller.
FileState ReadWholeFile(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileState::Unreadable;
    }
    content.clear();
    std::array<char, 16384> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return FileState::Unreadable;
        }
        content.append(chunk.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return FileState::Read;
}

// A settings file loaded into SimpleIni, with what SimpleIni itself would
// drop on saving.
struct LoadedIni {
    // UTF-8 mode, keys and sections without regard to case; several values
    // per key are kept so that foreign duplicates survive a write and the
    // first one can be taken, as the profile functions do.
    CSimpleIniA ini{true, true, false};
    bool hadBom = false;
    // Comment lines after the last entry: SimpleIni attaches a comment to
    // the entry that follows it, so these would be lost.
    std::string trailingComments;
};

bool IsCommentLine(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r");
    return first != std::string_view::npos && (line[first] == ';' || line[first] == '#');
}

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

std::string TrailingComments(std::string_view data) {
    std::vector<std::string_view> lines;
    // Lines end where SimpleIni ends them: at LF, CR LF or a lone CR.
    for (std::size_t start = 0; start < data.size();) {
        const auto end = std::min(data.find_first_of("\r\n", start), data.size());
        lines.push_back(data.substr(start, end - start));
        start = end + (data.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    std::size_t first = 0;
    bool anyEntry = false;
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (!IsBlankLine(lines[i]) && !IsCommentLine(lines[i])) {
            first = i + 1;
            anyEntry = true;
            break;
        }
    }
    if (!anyEntry) {
        // SimpleIni keeps the comment lines that open the file, in column 1,
        // as the file's comment; only what follows them is lost.
        while (first < lines.size() && !lines[first].empty() &&
               (lines[first][0] == ';' || lines[first][0] == '#')) {
            ++first;
        }
    }
    std::string kept;
    bool gap = false;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (IsCommentLine(lines[i])) {
            kept += gap && !kept.empty() ? "\n" : "";
            kept.append(lines[i]).append("\n");
            gap = false;
        } else {
            gap = true;
        }
    }
    return kept;
}

// True when a line opens a section without closing it ("[Window"): SimpleIni
// would take the rest of the file into the section's name, line breaks
// included, and every write would make the file one line longer.
bool HasUnclosedSectionLine(std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string_view line = text.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] == '[' &&
            line.find(']', first) == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Loads content into loaded. False for content that is not INI text: a zero
// byte would end SimpleIni's parse there and a write would drop the rest; a
// section line without its "]" would be mangled by every write.
bool LoadIni(const std::string& content, LoadedIni& loaded) {
    loaded.hadBom = content.starts_with(kUtf8Bom);
    std::string_view text = content;
    if (loaded.hadBom) {
        text.remove_prefix(kUtf8Bom.size()); // as SimpleIni does before parsing
    }
    if (content.find('\0') != std::string::npos || HasUnclosedSectionLine(text)) {
        return false;
    }
    loaded.ini.SetSpaces(false);
    if (loaded.ini.LoadData(content) < 0) {
        return false;
    }
    loaded.trailingComments = TrailingComments(text);
    return true;
}

// ---- writing the file -------------------------------------------------------

// Where a write lands: the final target of a symbolic link, so that the link
// is kept and the file it names is replaced.
fs::path WriteTarget(const std::string& path) {
    fs::path target(path);
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, error); ++hops) {
        const fs::path link = fs::read_symlink(target, error);
        if (error) {
            break;
        }
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Creates a new file beside target, O_EXCL so that nothing already there is
// reused; the process umask applies as for any new file.
int CreateTempBeside(const fs::path& target, std::string& tempPath) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = (folder / ("." + target.filename().string() + ".tmp" +
                              std::to_string(::getpid()) + "-" + std::to_string(++counter)))
                       .string();
        const int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

void SyncFolderOf(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Makes the rename itself durable; a folder that cannot be synced
        // still holds a complete file.
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Replaces target with content through a temporary file and rename(2).
// existingMode: permission bits of the file being replaced, if any.
bool ReplaceFile(const fs::path& target, std::string_view content,
                 std::optional<mode_t> existingMode) {
    std::string tempPath;
    const int fd = CreateTempBeside(target, tempPath);
    if (fd < 0) {
        return false;
    }
    if (existingMode) {
        // Not the owner: the new file keeps the umask's bits instead.
        (void)::fchmod(fd, *existingMode);
    }
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tempPath.c_str(), target.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    SyncFolderOf(target);
    return true;
}

std::string FormatSigned(std::int32_t value) {
    return std::to_string(value);
}
std::string FormatUnsigned(std::uint32_t value) {
    return std::to_string(static_cast<std::int32_t>(value));
}

bool SetKey(CSimpleIniA& ini, const std::string& section, const std::string& key,
            const std::string& value) {
    // Replaces every copy of a duplicated key by one, at the first one's place.
    return ini.SetValue(section.c_str(), key.c_str(), value.c_str(), nullptr, true) >= 0;
}

} // namespace

void ApplyDefaultOptions(sMemory& record) {
    record.FileName.clear();
    record.EpromType = kDefaultEpromType;
    record.Verify = 0;
    record.LogFile = 0;
    record.Reset = 0;
    record.ResetTime = kDefaultResetTime;
    record.MirReset = 0;
    record.MirResetTime = kDefaultResetTime;
    record.MirLog = 0;
}

bool ReadSettings(const std::string& path, SettingsValues& values, sMemory& mem1, sMemory& mem2) {
    std::string content;
    LoadedIni loaded;
    const FileState state = ReadWholeFile(path, content);
    if (state == FileState::Unreadable || (state == FileState::Read && !LoadIni(content, loaded))) {
        ApplyDefaultOptions(mem1);
        ApplyDefaultOptions(mem2);
        return false;
    }
    const CSimpleIniA& ini = loaded.ini;
    const auto text = [&ini](const std::string& section,
                             const std::string& key) -> std::optional<std::string_view> {
        const char* value = ini.GetValue(section.c_str(), key.c_str());
        return value ? std::optional<std::string_view>(value) : std::nullopt;
    };

    values.box = ParseSigned(text("System", "Box").value_or("")).value_or(0);
    int recordNo = 1;
    for (sMemory* record : {&mem1, &mem2}) {
        ApplyDefaultOptions(*record);
        for (const RecordKey& key : kRecordKeys) {
            const KeyName name = NameOf(key, recordNo);
            const auto stored = text(name.section, name.key);
            if (!stored) {
                continue;
            }
            std::visit(
                Overload{
                    [&](std::int32_t sMemory::*field) {
                        if (const auto value = ParseSigned(*stored)) {
                            record->*field = *value;
                        }
                    },
                    [&](std::uint32_t sMemory::*field) {
                        if (const auto value = ParseUnsigned(*stored)) {
                            record->*field = *value;
                        }
                    },
                    [&](std::string sMemory::*field) { record->*field = UnquoteName(*stored); },
                },
                key.field);
        }
        ++recordNo;
    }
    return true;
}

bool WriteSettings(const std::string& path, const SettingsValues& values, const sMemory& mem1,
                   const sMemory& mem2) {
    const fs::path target = WriteTarget(path);
    std::string content;
    LoadedIni loaded;
    std::optional<mode_t> existingMode;
    switch (ReadWholeFile(target.string(), content)) {
    case FileState::Unreadable:
        return false;
    case FileState::Missing:
        loaded.ini.SetSpaces(false);
        break;
    case FileState::Read: {
        if (!LoadIni(content, loaded)) {
            return false;
        }
        // rename(2) would replace a read-only file as long as its folder is
        // writable; the file's own permission decides, as for an update in
        // place. Opening for writing without O_TRUNC changes nothing.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            return false;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0) {
            existingMode = info.st_mode & 07777;
        }
        ::close(fd);
        break;
    }
    }

    CSimpleIniA& ini = loaded.ini;
    if (!SetKey(ini, "System", "Box", FormatSigned(values.box))) {
        return false;
    }
    int recordNo = 1;
    for (const sMemory* record : {&mem1, &mem2}) {
        for (const RecordKey& key : kRecordKeys) {
            const KeyName name = NameOf(key, recordNo);
            const std::string value = std::visit(
                Overload{
                    [&](std::int32_t sMemory::*field) { return FormatSigned(record->*field); },
                    [&](std::uint32_t sMemory::*field) { return FormatUnsigned(record->*field); },
                    [&](std::string sMemory::*field) { return QuoteName(record->*field); },
                },
                key.field);
            if (!SetKey(ini, name.section, name.key, value)) {
                return false;
            }
        }
        ++recordNo;
    }

    std::string out(loaded.hadBom ? kUtf8Bom : std::string_view{});
    if (ini.Save(out, false) < 0) {
        return false;
    }
    if (!loaded.trailingComments.empty()) {
        out += "\n" + loaded.trailingComments;
    }
    return ReplaceFile(target, out, existingMode);
}

std::string SettingsPathFor(const std::string& executablePath) {
    fs::path beside(executablePath);
    beside.replace_extension(".INI");
    const fs::path folder = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
    std::error_code error;
    // access() alone would accept a writable regular file as the folder.
    if (fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0) {
        return beside.string();
    }

    // The XDG base directory rules: a relative path in the variable is invalid.
    fs::path configHome;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
        xdg != nullptr && fs::path(xdg).is_absolute()) {
        configHome = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        configHome = fs::path(home) / ".config";
    } else {
        return beside.string();
    }
    const fs::path folderInConfig = configHome / "marbek";
    // A folder that cannot be made shows later as a failed write.
    fs::create_directories(folderInConfig, error);
    return (folderInConfig / beside.filename()).string();
}

} // namespace marbek
