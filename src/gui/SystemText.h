#pragma once

#include <QtCore/QString>
#include <filesystem>
#include <string>

namespace marbek::gui {

// Text between the window and the layers below it, which hold text as the
// system does: on Linux bytes in the locale's encoding, file names exactly
// as they are on disk; on Windows UTF-8, made wide at each system call. The
// window's own text is Qt's. One side per system (posix/, win/).

// A line, a message, a device name.
[[nodiscard]] QString FromSystemText(const std::string& text);
[[nodiscard]] std::string ToSystemText(const QString& text);

// A file's path, kept byte for byte where the system's names are bytes.
[[nodiscard]] QString PathFromSystem(const std::string& path);
[[nodiscard]] std::string PathToSystem(const QString& path);
// The path a file name the user chose or typed names: the one the window
// hands to a load.
[[nodiscard]] std::filesystem::path FileSystemPath(const QString& path);

} // namespace marbek::gui
