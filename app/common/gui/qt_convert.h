#pragma once

// The one crossing between Qt's strings and the core's: the core speaks UTF-8
// in std::string and std::filesystem::path, Qt speaks QString. Never throws
// (apart from std::bad_alloc).

#include <filesystem>
#include <string>
#include <string_view>

#include <QString>

namespace ovn::gui {

// UTF-8 text to a QString; an invalid byte becomes U+FFFD.
QString to_qstring(std::string_view utf8);
// A path to the QString Qt's file classes take for it.
QString path_to_qstring(const std::filesystem::path& path);

// A QString as UTF-8.
std::string to_utf8(const QString& text);
// A file name from a Qt dialog or file class as a path of the core.
std::filesystem::path qstring_to_path(const QString& file_name);

}  // namespace ovn::gui
