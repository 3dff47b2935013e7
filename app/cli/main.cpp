// orvane-cli: the headless front end over the core.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/command_registry.h"
#include "app/common/build_settings.h"

namespace ovn::cli {
namespace {

void print_commands(std::ostream& out) {
    out << "usage: orvane-cli COMMAND [ARGS...]\n\ncommands:\n";
    for (const auto& [name, cmd] : command_table()) {
        out << "  " << name << "\t" << cmd.syntax.summary << "\n";
    }
}

// Stops at "--" because the words after it are plain arguments, even one spelled "--help".
bool asks_for_help(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--")
            return false;
        if (a == "--help" || a == "-h")
            return true;
    }
    return false;
}

// The version is an ordinary table entry, so main needs no special case for it. Its syntax
// declares no arguments, so an extra word is refused by the parser.
const CommandRegistrar version_command({.name = "--version", .summary = "print the version"},
                                       [](const ParsedArgs&) {
                                           std::cout << ORVANE_APP_NAME << " v" << ORVANE_VERSION
                                                     << "\n";
                                           return 0;
                                       });

}  // namespace
}  // namespace ovn::cli

int main(int argc, char** argv) {
    using namespace ovn::cli;
    // A call without a command is an error, listed on standard error with exit code 2; a request
    // for help goes to standard output with 0.
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        print_commands(argc < 2 ? std::cerr : std::cout);
        return argc < 2 ? 2 : 0;
    }
    // Uses find because operator[] would insert an empty command under the unknown name.
    auto it = command_table().find(argv[1]);
    if (it == command_table().end()) {
        std::cerr << "orvane-cli: unknown command \"" << argv[1] << "\"\n";
        print_commands(std::cerr);
        return 2;
    }
    const CommandSyntax& syntax = it->second.syntax;
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Help is checked before parsing, so it works even when required arguments are absent.
    if (asks_for_help(args)) {
        std::cout << usage_text(syntax);
        return 0;
    }
    try {
        // Parsing and running share the try block, so a UsageError thrown by the command itself,
        // as run_sign does, also prints the usage. Its handler must stay ahead of the
        // std::exception one, which would otherwise catch it and return 1.
        return it->second.run(parse_args(syntax, args));
    } catch (const UsageError& e) {
        if (*e.what())
            std::cerr << "orvane-cli " << syntax.name << ": " << e.what() << "\n";
        std::cerr << usage_text(syntax);
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "orvane-cli: " << e.what() << "\n";
        return 1;
    }
}
