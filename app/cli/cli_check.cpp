// orvane-cli check BID.pdf... [--json]
#include <iostream>

#include "app/assembly/bid_check.h"
#include "app/cli/command_registry.h"

namespace ovn::cli {
namespace {

// Checks the bids in the order given. Text reports are printed as each check ends, while JSON is
// collected and printed once as a single array.
int run_check(const ParsedArgs& args) {
    const bool json = args.has("--json");
    bool passed = true;
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const std::string& f : args.positional()) {
        const assembly::BidCheck c = assembly::check_bid(f);
        // check_bid has already run when this line combines the results, so a failed bid does not
        // keep later ones from being checked.
        passed = passed && c.passed();
        if (json)
            all.push_back(assembly::to_json(c));
        else
            std::cout << assembly::check_report(c);
    }
    if (json)
        std::cout << all.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    // One failing bid is enough for status 1: results of pass, fail, pass return 1.
    return passed ? 0 : 1;
}

// The usage status 2 named in the notes does not come from run_check, which returns 0 or 1.
const CommandRegistrar check_command(
    {.name = "check",
     .summary = "BID.pdf... [--json]: check finished bids as a tender committee would",
     .synopsis = "BID.pdf... [--json]",
     .arguments = {{"BID.pdf...",
                    "finished bids, each checked as the portal and a tender committee would:\n"
                    "size, opening, encryption, a clean save, the page order, signatures,\n"
                    "unwritten characters, blank values on Annexures I, II, VIII and X,\n"
                    "DRAFT in the name"}},
     .options = {{"--json", "", "", "one JSON object per bid, in an array"}},
     .notes = "Exit status: 0 every bid passes, 1 a bid has findings, 2 usage.\n"},
    run_check);

}  // namespace
}  // namespace ovn::cli
