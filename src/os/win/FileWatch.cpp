/*
 * Watches one file through its folder: an overlapped read collects the folder's changes, and their
 * names are compared with the file's. The read's event is also the Waitable given to callers. Once
 * it is set, TakeEvents has to run: it takes the batch, starts the next read, which resets the
 * event, and tells whether the file was concerned. Wait repeats this until the file changes, the
 * stop is signalled or the time is up. StatFile works without a watch and reports a file's
 * identity, size and write time.
 */
#include "os/FileWatch.h"

#include "core/Utf8Path.h"
#include "core/win/WideText.h"
#include "os/WaitDeadline.h"
#include "os/win/Waitable.h"

#include <array>
#include <utility>
#include <windows.h>

namespace marbek::os {
namespace {

// Everything that can leave the file with other contents, or make it
// appear or vanish under its name (a rename over it among them).
constexpr DWORD kFileEvents = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                              FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                              FILE_NOTIFY_CHANGE_CREATION;

// what, and the system's text for the last error.
Failure SystemFailure(const std::string& what) {
    return {what + ": " + SystemErrorText(::GetLastError())};
}

// A bare name such as "a.txt" has no parent path, so the current folder is the one to watch.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(L".");
}

bool IsFolder(const std::filesystem::path& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// File names on Windows are the same whatever their case.
bool SameName(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::int64_t Nanoseconds(const FILETIME& time) {
    const std::int64_t ticks =
        (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return ticks * 100;
}

} // namespace

// The system writes into pending and buffer while a read is under way, so their addresses must not
// change. FileWatch holds this object by pointer, which lets the watch itself be moved.
struct FileWatch::Native {
    HANDLE folder = INVALID_HANDLE_VALUE;
    OVERLAPPED pending{};
    // ReadDirectoryChangesW needs a buffer aligned to a DWORD.
    alignas(DWORD) std::array<char, 16384> buffer{};
    std::wstring fileName;
    std::string folderText; // for the error texts

    ~Native() {
        // A cancelled read may still be finishing, so the destructor waits for it before the
        // memory goes away. The event is closed last because that wait uses it.
        if (folder != INVALID_HANDLE_VALUE) {
            ::CancelIoEx(folder, &pending);
            DWORD ignored = 0;
            (void)::GetOverlappedResult(folder, &pending, &ignored, TRUE);
            ::CloseHandle(folder);
        }
        if (pending.hEvent != nullptr) {
            ::CloseHandle(pending.hEvent);
        }
    }

    // Asks for the next batch of changes; they arrive on the event.
    [[nodiscard]] Result<void> StartRead() {
        ::ResetEvent(pending.hEvent);
        // Success means only that the read was queued. FALSE leaves subfolders out.
        if (!::ReadDirectoryChangesW(folder, buffer.data(), static_cast<DWORD>(buffer.size()),
                                     FALSE, kFileEvents, nullptr, &pending, nullptr)) {
            return SystemFailure("cannot watch " + folderText);
        }
        return {};
    }

    [[nodiscard]] Result<bool> TakeEvents();

    // True when one of the changes in the buffer (bytes of it) names the file.
    [[nodiscard]] bool ConcernsFile(DWORD bytes) const {
        if (bytes == 0) {
            return true; // too many changes for the buffer: one may have been ours
        }
        // Each offset counts from its own entry, not from the start of the buffer: offsets 32, 28
        // and 0 put the entries at 0, 32 and 60, and the 0 marks the last.
        for (DWORD at = 0;;) {
            const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(&buffer[at]);
            // The name has no terminating null and its length is in bytes: 24 bytes make 12
            // characters.
            const std::wstring_view name(change->FileName, change->FileNameLength / sizeof(WCHAR));
            if (SameName(name, fileName)) {
                return true;
            }
            if (change->NextEntryOffset == 0) {
                return false;
            }
            at += change->NextEntryOffset;
        }
    }
};

FileState StatFile(const std::string& path) {
    // Access 0 asks for metadata only, so the open works even while another program holds the file
    // without sharing it.
    const HANDLE file = ::CreateFileW(PathFromUtf8(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!known) {
        return {};
    }
    // Volume and file index together identify the file, so another file renamed over the path
    // shows up even if size and time are equal.
    return {true, info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
            (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
            Nanoseconds(info.ftLastWriteTime)};
}

Result<FileWatch> FileWatch::Start(const std::string& path) {
    auto native = std::make_unique<Native>();
    const std::filesystem::path file = PathFromUtf8(path);
    const std::filesystem::path folder = FolderOf(file);
    const std::string& folderText = native->folderText = Utf8FromPath(folder);
    native->fileName = file.filename().wstring();
    // Checked beforehand because CreateFileW would open an ordinary file here as well, and the
    // failure would come later with a less clear text.
    if (!IsFolder(folder)) {
        return Failure{"cannot watch " + folderText + ": not a folder"};
    }
    // Manual reset: the event stays set after a wait, until StartRead resets it, so a caller's
    // wait does not use up the signal.
    native->pending.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (native->pending.hEvent == nullptr) {
        return SystemFailure("cannot watch files");
    }
    native->folder = ::CreateFileW(
        folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (native->folder == INVALID_HANDLE_VALUE) {
        return SystemFailure("cannot watch " + folderText);
    }
    if (auto started = native->StartRead(); !started) {
        return Failure{started.Why()};
    }
    return FileWatch(std::move(native));
}

FileWatch::FileWatch(std::unique_ptr<Native> native) noexcept : native_(std::move(native)) {}
// The moves and the destructor are defined here, where Native is complete, as unique_ptr needs. A
// moved-from watch has no Native, so its other methods must not be called.
FileWatch::FileWatch(FileWatch&&) noexcept = default;
FileWatch& FileWatch::operator=(FileWatch&&) noexcept = default;
FileWatch::~FileWatch() = default;

Result<bool> FileWatch::TakeEvents() {
    return native_->TakeEvents();
}

Result<bool> FileWatch::Native::TakeEvents() {
    DWORD bytes = 0;
    // FALSE means do not wait: an unfinished read gives false below and stays pending, so a call
    // without a signal does no harm.
    if (!::GetOverlappedResult(folder, &pending, &bytes, FALSE)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_IO_INCOMPLETE) {
            return false;
        }
        if (error == ERROR_NOTIFY_ENUM_DIR) {
            // Too many changes to tell: one may have been ours.
            if (auto started = StartRead(); !started) {
                return Failure{started.Why()};
            }
            return true;
        }
        // The folder was deleted or renamed under the watch, or its volume went.
        if (!IsFolder(PathFromUtf8(folderText))) {
            return Failure{folderText + " is no longer there to be watched"};
        }
        ::SetLastError(error);
        // SystemFailure reads the last error, which IsFolder may have overwritten; hence the
        // restoring call before it.
        return SystemFailure("cannot read the changes of " + folderText);
    }
    // The buffer has to be examined before StartRead hands it back to the system for the next
    // batch.
    const bool concerns = ConcernsFile(bytes);
    if (auto started = StartRead(); !started) {
        return Failure{started.Why()};
    }
    return concerns;
}

Waitable FileWatch::Events() const noexcept {
    return Waitable::Native::FromHandle(native_->pending.hEvent);
}

Result<FileWatch::Wake> FileWatch::Wait(Waitable stop, int timeoutMs) {
    // The stop comes first because the lowest index is reported when both are set, so a steady
    // stream of changes cannot hide it.
    const HANDLE handles[2] = {Waitable::Native::Handle(stop), native_->pending.hEvent};
    const WaitDeadline deadline(timeoutMs);
    for (;;) {
        // With a timeout of 1000 ms and another file's change after 300, the next round waits
        // about 700. A negative value waits without limit.
        const int left = deadline.MsLeft();
        const DWORD ready = ::WaitForMultipleObjects(
            2, handles, FALSE, left < 0 ? INFINITE : static_cast<DWORD>(left));
        if (ready == WAIT_OBJECT_0) {
            return Wake::Stop;
        }
        if (ready == WAIT_TIMEOUT) {
            return Wake::Quiet;
        }
        if (ready != WAIT_OBJECT_0 + 1) {
            return SystemFailure("cannot wait for changes");
        }
        const Result<bool> concerns = native_->TakeEvents();
        if (!concerns) {
            return Failure{concerns.Why()};
        }
        if (*concerns) {
            return Wake::FileEvent;
        }
        // Only other files of the folder changed: wait on for what is left
        // of the time, so that a busy neighbour cannot hold the wait open.
    }
}

} // namespace marbek::os
