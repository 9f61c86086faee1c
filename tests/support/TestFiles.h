#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace marbek::test {

// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return path_; }
    // Full path of a file name inside the directory.
    [[nodiscard]] std::string File(std::string_view name) const;

  private:
    std::filesystem::path path_;
};

using Bytes = std::vector<std::uint8_t>;

void WriteBytes(const std::string& path, const Bytes& bytes);
void WriteText(const std::string& path, std::string_view text);
[[nodiscard]] Bytes ReadBytes(const std::string& path);
[[nodiscard]] std::string ReadText(const std::string& path);

// Upper-case hexadecimal of a byte ("0A") and of a 16-bit word ("00FF").
[[nodiscard]] std::string HexByte(std::uint8_t value);
[[nodiscard]] std::string HexWord(std::uint16_t value);

// Deterministic pseudo-random bytes for a seed.
[[nodiscard]] Bytes RandomBytes(std::uint32_t seed, std::size_t count);

// What a finished child process left behind.
struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line and collects its exit status, stdout and stderr.
[[nodiscard]] ProcessResult RunCommand(const std::string& commandLine);

// Quotes a word for the shell.
[[nodiscard]] std::string ShellQuote(std::string_view word);

// Splits text into lines without their line feeds.
[[nodiscard]] std::vector<std::string> Lines(std::string_view text);

} // namespace marbek::test
