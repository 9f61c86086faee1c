#include "gui/SystemText.h"

#include <QtCore/QFile>

namespace marbek::gui {

QString FromSystemText(const std::string& text) {
    return QString::fromLocal8Bit(text);
}

std::string ToSystemText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QString PathFromSystem(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathToSystem(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::filesystem::path FileSystemPath(const QString& path) {
    return PathToSystem(path); // the name's bytes, as the system takes them
}

} // namespace marbek::gui
