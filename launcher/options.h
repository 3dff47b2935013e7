#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovn::launcher {

// The three options the launcher reads. An option is in effect only when its
// value is non-empty.
struct LauncherOptions {
    std::string security;    // "--ovn-security": status mode action
    std::string diagnostic;  // "--diagnostic": report the run as a status document
    std::string out;         // "--out": where a status document goes
};

// The value of `name` in `args` (the arguments after the program name): the
// argument right after the first occurrence of `name` that has an argument
// after it, whatever that argument is. Empty when there is none.
std::string option_value(const std::vector<std::string>& args, std::string_view name);

LauncherOptions parse_launcher_options(const std::vector<std::string>& args);

}  // namespace ovn::launcher
