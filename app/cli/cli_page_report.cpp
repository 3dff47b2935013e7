// orvane-cli inspect FILE PAGE [--png OUT.png] [--phrase TEXT]
#include <iostream>

#include "app/cli/command_registry.h"
#include "app/pdfedit/page_report.h"

namespace ovn::cli {
namespace {

// Turns the command's arguments into InspectOptions and prints the report that inspect_page
// returns for one page of a file.
int run_inspect(const ParsedArgs& args) {
    pdfedit::InspectOptions options;
    if (const auto png = args.value("--png"))
        options.png = *png;
    // Passed on as an optional, so a missing --phrase stays distinct from an empty one.
    options.phrase = args.value("--phrase");
    try {
        options.page_number = std::stoi(args[1]);
    } catch (const std::logic_error&) {  // std::stoi: not a number, or out of range
        throw UsageError("PAGE must be a page number (1 = first page)");
    }
    // Kept outside the try block, so an error raised by the inspection is not reported as a bad
    // page number.
    std::cout << pdfedit::inspect_page(args[0], options);
    return 0;
}

// FILE and PAGE are read by position as args[0] and args[1], so their order here matters.
const CommandRegistrar inspect_command(
    {.name = "inspect",
     .summary =
         "FILE PAGE [--png OUT.png] [--phrase TEXT]: the text geometry the page editor reads",
     .synopsis = "FILE PAGE [--png OUT.png] [--phrase TEXT]",
     .arguments = {{"FILE", ""},
                   {"PAGE", "the semantic lines and runs of page PAGE (1 = first) of FILE\n"
                            "with their geometry"}},
     .options = {{"--png", "", "OUT.png", "also render the page with them outlined"},
                 {"--phrase", "", "TEXT", "also report where TEXT is found on the page"}}},
    run_inspect);

}  // namespace
}  // namespace ovn::cli
