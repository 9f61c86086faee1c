#pragma once

#include "Result.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

namespace marbek {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A regular file open for reading in binary mode, and its size when it
// was opened (taken from the open file, not its name: a file put in the
// name's place afterwards changes neither).
struct InputFile {
    FilePtr file;
    std::uint64_t size = 0;

    [[nodiscard]] std::FILE* get() const noexcept { return file.get(); }
};

// Opens a regular file for reading in binary mode. Anything else is refused
// without being read, so that a reader never blocks on a pipe or reads a
// terminal: why, for a line the user reads, is the system's text ("No such
// file or directory", "Permission denied") or "not a regular file". A FIFO
// or a device is never opened at all; should one take the name between the
// look and the open, the open neither waits nor takes over a terminal, and
// what it opened is refused. The caller owns the file.
[[nodiscard]] Result<InputFile> OpenInputFile(const std::filesystem::path& path);

// True where ReadInputAt reads a file at an offset without moving the
// position its stream reads from, so that other threads may read parts of
// a file while one reads it through its stream (POSIX pread). Windows'
// positioned read moves the file's one position: there it reads nothing.
[[nodiscard]] bool InputReadsAtOffsets() noexcept;

// Reads up to out.size() bytes of the file at offset into out, leaving its
// stream's position alone; the bytes read, fewer only at the end of the
// file or on a read error. Safe to call from several threads at once.
[[nodiscard]] std::size_t ReadInputAt(const InputFile& input, std::uint64_t offset,
                                      std::span<char> out) noexcept;

// Moves the file's stream to offset, its buffer dropped; false when the
// system refuses.
[[nodiscard]] bool SeekInput(std::FILE* file, std::uint64_t offset) noexcept;

} // namespace marbek
