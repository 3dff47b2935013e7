#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ovn::launcher {

using EnvironmentVariable = std::pair<std::string, std::string>;

// The application's environment: every inherited "NAME=value" entry in order,
// except those whose name (text before the first "=", upper-cased) equals the
// name of one of `variables`; then `variables` as "NAME=value". Entries with an
// empty name are always kept.
std::vector<std::string> build_environment(const std::vector<std::string>& inherited,
                                           const std::vector<EnvironmentVariable>& variables);

// The calling process's environment as "NAME=value" entries.
std::vector<std::string> current_environment();

}  // namespace ovn::launcher
