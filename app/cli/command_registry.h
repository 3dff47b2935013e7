#pragma once

// The commands of orvane-cli and their one option parser. Each command
// describes its arguments and options in a CommandSyntax; the same table parses
// a call and prints the command's usage, so --help and the parser cannot
// disagree. A wrong call throws UsageError: main prints "orvane-cli NAME:
// PROBLEM" and the usage on standard error and exits with 2.

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ovn::cli {

// What the command takes without an option name, in order.
struct Argument {
    std::string name{};  // "FILE"; "PATH..." takes every further one
    std::string help{};  // empty: shown in the usage line only
    bool required = true;
};

struct Option {
    std::string name{};   // "--out"
    std::string alias{};  // "-o", or empty
    std::string value{};  // the value's placeholder ("DIR"); empty for a flag
    std::string help{};   // empty: shown in the usage line only
    std::vector<std::string> choices{};  // the values it takes; empty: any
};

struct CommandSyntax {
    std::string name{};
    std::string summary{};   // one line in the command list
    std::string synopsis{};  // the usage line after the name; may span lines
    std::vector<Argument> arguments{};
    std::vector<Argument> subcommands{};  // the first argument's words, for the usage only
    std::vector<Option> options{};
    std::string notes{};  // lines after the table, each ending with a line break
};

// The call's words sorted by the syntax.
class ParsedArgs {
public:
    bool has(std::string_view option) const;
    // The value given last, if any.
    std::optional<std::string> value(std::string_view option) const;
    // Every value, in order.
    std::vector<std::string> values(std::string_view option) const;
    const std::vector<std::string>& positional() const { return positional_; }
    std::size_t count() const { return positional_.size(); }
    const std::string& operator[](std::size_t i) const { return positional_.at(i); }
    bool empty() const { return positional_.empty() && given_.empty(); }

private:
    friend ParsedArgs parse_args(const CommandSyntax& syntax, const std::vector<std::string>& args);
    std::vector<std::pair<std::string, std::string>> given_;  // option name, value
    std::vector<std::string> positional_;
};

// A call that does not fit the command. An empty problem: the usage alone,
// for a command called with nothing.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& problem = {}) : std::runtime_error(problem) {}
};

// Options are known by name or alias, a value follows the option or its "=";
// "--" ends the options. Throws UsageError for an unknown option, a missing,
// unexpected or unlisted value, and too few or too many arguments.
ParsedArgs parse_args(const CommandSyntax& syntax, const std::vector<std::string>& args);

// "usage: orvane-cli NAME SYNOPSIS", the arguments and options with their
// help in aligned columns, then the notes.
std::string usage_text(const CommandSyntax& syntax);

using CommandFn = std::function<int(const ParsedArgs& args)>;

struct Command {
    CommandSyntax syntax;
    CommandFn run;
};

std::map<std::string, Command>& command_table();

// Registers a command at start-up; each front-end unit defines one static instance.
struct CommandRegistrar {
    CommandRegistrar(CommandSyntax syntax, CommandFn fn) {
        std::string name = syntax.name;
        command_table()[std::move(name)] = Command{std::move(syntax), std::move(fn)};
    }
};

}  // namespace ovn::cli
