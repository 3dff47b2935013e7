#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ovn::cli {

// A sub-command of orvane-cli: gets the arguments after its name and returns
// the process exit status. Exceptions escaping it are reported by main.
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
    std::string summary;
    std::string usage;  // printed for "orvane-cli NAME --help"; ends with a line break
    CommandFn run;
};

std::map<std::string, Command>& command_table();

// Registers a command at start-up; each front-end unit defines one static instance.
struct CommandRegistrar {
    CommandRegistrar(const std::string& name, const std::string& summary, const std::string& usage,
                     CommandFn fn) {
        command_table()[name] = Command{summary, usage, std::move(fn)};
    }
};

}  // namespace ovn::cli
