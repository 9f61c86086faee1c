#pragma once

#include <string>
#include <string_view>

namespace marbek::bench {

// A file in the system's temporary folder that holds the given bytes for as
// long as this object lives, then is removed. The name carries the process
// id, so that two benchmark runs at once do not share a file.
// Throws std::runtime_error when the file cannot be written.
class TempFile {
  public:
    TempFile(std::string_view name, std::string_view content);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    [[nodiscard]] const std::string& Path() const noexcept { return path_; }

  private:
    std::string path_;
};

} // namespace marbek::bench
