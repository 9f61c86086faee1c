#include "os/AtomicFile.h"

#include "core/Utf8Path.h"
#include "core/win/WideText.h"
#include "os/StopSignals.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <windows.h>
// windows.h makes ReplaceFile a macro for its own ReplaceFileW, which would
// rename ours here and leave the callers' unresolved.
#undef ReplaceFile

namespace marbek::os {
namespace {

namespace fs = std::filesystem;

// Closes a handle when it goes out of scope.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    [[nodiscard]] HANDLE Get() const noexcept { return handle_; }
    [[nodiscard]] bool Valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The errno value closest to a Win32 error, for FileRead::error.
int ErrnoOf(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES : EIO;
}

FileRead Failed(DWORD error) {
    FileRead read;
    read.outcome = ReadOutcome::Failed;
    read.error = ErrnoOf(error);
    return read;
}

// A read-only file is Windows' "no write permission".
ReplaceAccess AccessOf(const fs::path& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0
               ? ReplaceAccess::NoWritePermission
               : ReplaceAccess::Allowed;
}

bool WriteAllAndFlush(HANDLE file, std::string_view content) {
    while (!content.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 30));
        DWORD written = 0;
        if (!::WriteFile(file, content.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        content.remove_prefix(written);
    }
    return ::FlushFileBuffers(file) != 0;
}

} // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t limit) {
    const fs::path name = PathFromUtf8(path);
    const Handle file(::CreateFileW(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        return IsMissing(error) ? FileRead{} : Failed(error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {ReadOutcome::NotRegular, {}, 0, ReplaceAccess::Allowed};
    }
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > limit) {
        return {ReadOutcome::TooLarge, {}, 0, ReplaceAccess::Allowed};
    }
    FileRead read{ReadOutcome::Read, std::string(static_cast<std::size_t>(size) + 1, '\0'), 0,
                  AccessOf(name)};
    std::size_t got = 0;
    for (;;) {
        DWORD chunk = 0;
        if (!::ReadFile(file.Get(), read.content.data() + got,
                        static_cast<DWORD>(read.content.size() - got), &chunk, nullptr)) {
            return Failed(::GetLastError());
        }
        if (chunk == 0) {
            break;
        }
        got += chunk;
        if (got > limit) {
            return {ReadOutcome::TooLarge, {}, 0, ReplaceAccess::Allowed};
        }
        if (got == read.content.size()) {
            read.content.resize(got + 4096); // it grew while it was read
        }
    }
    read.content.resize(got);
    return read;
}

// The new file gets the folder's inherited permissions, as every new file
// on Windows does; a read-only old file is left alone.
Result<void> ReplaceFile(const std::string& path, std::string_view content) {
    const fs::path name = PathFromUtf8(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Failure{"Is not a regular file"};
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && AccessOf(name) != ReplaceAccess::Allowed) {
        return Failure{SystemErrorText(ERROR_ACCESS_DENIED)};
    }
    // A second Ctrl-C ends the process only once the temporary file is
    // renamed or removed.
    const StopSignalEndDeferred endAfterThis;
    fs::path temporary = name;
    temporary += L".new~";
    bool written = false;
    {
        // CREATE_ALWAYS: a temporary file left by a crash is written over.
        const Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) {
            return Failure{SystemErrorText(::GetLastError())};
        }
        written = WriteAllAndFlush(file.Get(), content);
    }
    if (!written || !::MoveFileExW(temporary.c_str(), name.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const Failure failure{SystemErrorText(::GetLastError())};
        ::DeleteFileW(temporary.c_str());
        return failure;
    }
    return {};
}

bool MayCreateFilesIn(const std::string& folder) {
    // Windows' access rules are lists that only an attempt reads reliably.
    fs::path probe = PathFromUtf8(folder);
    probe /= L"marbek-write-test.tmp";
    const HANDLE file =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return ::GetLastError() ==
               ERROR_FILE_EXISTS; // someone else's probe: the folder takes files
    }
    ::CloseHandle(file);
    return true;
}

} // namespace marbek::os
