#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ovn {

// Writes `data` to `target` + `suffix`, flushes it to disk, then replaces
// `target` by one rename, so a reader sees either the old or the new file.
// The working file is created anew (never through a link). Throws
// std::system_error whose text names the operation and the path.
void write_file_atomically(const std::filesystem::path& target, std::string_view data,
                           std::string_view suffix = ".tmp");

// Reads a whole file. Throws std::system_error naming the operation and path.
std::string read_whole_file(const std::filesystem::path& path);

// Reads a whole file, or nothing when it cannot be read. Throws only
// std::bad_alloc.
std::optional<std::string> try_read_whole_file(const std::filesystem::path& path);

}  // namespace ovn
