#include "os/OutputFile.h"

#include "core/Utf8Path.h"
#include "core/win/WideText.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace marbek::os {
namespace {

Failure Refused(std::string why) {
    return {std::move(why)};
}

// What stands at a name where a regular file is wanted.
std::string KindText(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return "Is a symbolic link";
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "Is a directory";
    }
    return {};
}

Failure CloseAndRefuse(HANDLE file, std::string why) {
    ::CloseHandle(file);
    return Refused(std::move(why));
}

} // namespace

// As on Linux: a link (a symbolic link or junction) is never followed, a
// folder or a device never written. The file is written in binary mode,
// so that it holds the same bytes as on Linux.
Result<FilePtr> OpenOutputFile(const std::string& path) {
    const std::filesystem::path name = PathFromUtf8(path);
    if (const DWORD attributes = ::GetFileAttributesW(name.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && !KindText(attributes).empty()) {
        return Refused(KindText(attributes));
    }
    // Opening the link itself, should one take the name after the look.
    const HANDLE file =
        ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Refused(SystemErrorText(::GetLastError()));
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        return CloseAndRefuse(file, "Is a device");
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) {
        return CloseAndRefuse(file, SystemErrorText(::GetLastError()));
    }
    if (const std::string kind = KindText(info.dwFileAttributes); !kind.empty()) {
        return CloseAndRefuse(file, kind);
    }
    // A read-only file does not open for writing at all; a file with other
    // names would change under each of them.
    if (info.nNumberOfLinks > 1) {
        return CloseAndRefuse(file, "Is a hard link");
    }
    if (!::SetEndOfFile(file)) {
        return CloseAndRefuse(file, SystemErrorText(::GetLastError()));
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        return CloseAndRefuse(file, "cannot be written");
    }
    std::FILE* stream = ::_fdopen(fd, "wb");
    if (stream == nullptr) {
        ::_close(fd); // closes the handle too
        return Refused("cannot be written");
    }
    return FilePtr(stream);
}

} // namespace marbek::os
