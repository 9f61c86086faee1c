#include "gui/SystemText.h"

namespace marbek::gui {

// Qt's local 8-bit encoding on Windows is the ANSI code page, which cannot
// hold every name; the layers below speak UTF-8 there.

QString FromSystemText(const std::string& text) {
    return QString::fromStdString(text);
}

std::string ToSystemText(const QString& text) {
    return text.toStdString();
}

QString PathFromSystem(const std::string& path) {
    return FromSystemText(path);
}

std::string PathToSystem(const QString& path) {
    return ToSystemText(path);
}

std::filesystem::path FileSystemPath(const QString& path) {
    return path.toStdWString(); // the system's wide name, whatever the code page holds
}

} // namespace marbek::gui
