#pragma once

// The desktop's print action for a file. On this platform the CUPS command
// line client queues the file on the default printer ("lp", else "lpr").

#include <filesystem>
#include <string>
#include <vector>

namespace ovn::shell {

// The print commands tried in turn; the file's path is added as the last argument.
std::vector<std::vector<std::string>> default_print_commands();

// Runs the first of `commands` that can be started on `file` and waits for
// it. True when it queued the file (exit status 0); false when none could
// be started or it refused. Blocks: call from a worker thread. Never throws.
bool print_file(const std::filesystem::path& file,
                const std::vector<std::vector<std::string>>& commands = default_print_commands());

}  // namespace ovn::shell
