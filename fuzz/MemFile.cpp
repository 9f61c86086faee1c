#include "MemFile.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace marbek::fuzz {
namespace {

[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::abort();
}

} // namespace

MemFile::MemFile() {
    fd_ = ::memfd_create("marbek-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) {
        Fail("memfd_create");
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemFile::~MemFile() {
    ::close(fd_);
}

void MemFile::Replace(const std::uint8_t* data, std::size_t count, std::size_t size) {
    // Every reader opens the path anew, with its own file offset: this
    // descriptor's offset does not matter, so pwrite keeps it out of the way.
    if (::ftruncate(fd_, 0) != 0) {
        Fail("ftruncate");
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, data + done, count - done, static_cast<off_t>(done));
        if (n <= 0) {
            Fail("pwrite");
        }
        done += static_cast<std::size_t>(n);
    }
    if (size > count && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        Fail("ftruncate");
    }
}

} // namespace marbek::fuzz
