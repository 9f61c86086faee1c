/*
 * Gives tests scratch directories, whole-file reads and writes, repeatable data and a way to run
 * shell commands. Text helpers go through the byte helpers, so line endings pass unchanged.
 * RunCommand builds on the rest: it keeps stderr in a file of its own TempDir while stdout comes
 * through a pipe.
 */
#include "TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace marbek::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "marbek-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Removal needs owner access to the directory, which a test may have taken away. Errors are
    // dropped because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const {
    return (path_ / name).string();
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteText(const std::string& path, std::string_view text) {
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
    const Bytes bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

std::string HexByte(std::uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

std::string HexWord(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

Bytes RandomBytes(std::uint32_t seed, std::size_t count) {
    std::mt19937 engine(seed);
    // The distribution is over int because the standard does not allow it over 8-bit types.
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(count);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(byte(engine));
    }
    return bytes;
}

std::string ShellQuote(std::string_view word) {
    std::string quoted = "'";
    for (const char c : word) {
        // A single quote cannot be escaped inside single quotes, so it closes the quoting, adds an
        // escaped quote and reopens: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

ProcessResult RunCommand(const std::string& commandLine) {
    TempDir scratch;
    const std::string errPath = scratch.File("stderr");
    const std::string full = commandLine + " 2>" + ShellQuote(errPath) + " </dev/null";
    ProcessResult result;
    FILE* pipe = ::popen(full.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("popen failed");
    }
    char chunk[4096];
    std::size_t n = 0;
    // Output is drained to its end before pclose, so a child with much to print does not block on
    // a full pipe.
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        result.out.append(chunk, n);
    }
    const int status = ::pclose(pipe);
    // A shell ended by a signal has no exit code and is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes err = ReadBytes(errPath);
    result.err.assign(err.begin(), err.end());
    return result;
}

// A final line feed adds no empty line, but inner ones count: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace marbek::test
