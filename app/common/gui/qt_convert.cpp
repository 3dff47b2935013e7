#include "app/common/gui/qt_convert.h"

#include <QByteArray>
#include <QFile>

namespace ovn::gui {

QString to_qstring(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString path_to_qstring(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    // File names are bytes here; Qt decodes them as it does its own.
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

std::string to_utf8(const QString& text) {
    return text.toStdString();
}

std::filesystem::path qstring_to_path(const QString& file_name) {
#ifdef _WIN32
    return std::filesystem::path(file_name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(file_name).toStdString());
#endif
}

}  // namespace ovn::gui
