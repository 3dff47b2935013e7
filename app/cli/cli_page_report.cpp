// orvane-cli inspect FILE PAGE [--png OUT.png] [--phrase TEXT]
#include <iostream>

#include "app/cli/command_registry.h"
#include "app/pdfedit/page_report.h"

namespace ovn::cli {
namespace {

constexpr const char* USAGE =
    "usage: orvane-cli inspect FILE PAGE [--png OUT.png] [--phrase TEXT]\n"
    "  the semantic lines and runs of page PAGE (1 = first) of FILE with their geometry\n"
    "  --png OUT.png   also render the page with them outlined\n"
    "  --phrase TEXT   also report where TEXT is found on the page\n";

// Anything that is not a known option with a value after it counts as positional. A mistyped
// option or a final "--png" is thus caught by the count check: "a.pdf 3 --png" has three
// positionals, so the usage is printed and 2 returned.
int run_inspect(const std::vector<std::string>& args) {
    pdfedit::InspectOptions options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--png" && i + 1 < args.size()) {
            options.png = args[++i];
        } else if (args[i] == "--phrase" && i + 1 < args.size()) {
            options.phrase = args[++i];
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        std::cerr << USAGE;
        return 2;
    }
    try {
        // Passed on as typed, counted from 1, with no shift to a zero-based index.
        options.page_number = std::stoi(positional[1]);
    } catch (const std::logic_error&) {  // std::stoi: not a number, or out of range
        std::cerr << "orvane-cli: PAGE must be a page number (1 = first page)\n";
        return 2;
    }
    // Nothing is caught round this call, so an exception from it reaches the caller of
    // run_inspect.
    std::cout << pdfedit::inspect_page(positional[0], options);
    return 0;
}

const CommandRegistrar inspect_command(
    "inspect", "FILE PAGE [--png OUT.png] [--phrase TEXT]: the text geometry the page editor reads",
    USAGE, run_inspect);

}  // namespace
}  // namespace ovn::cli
