// orvane-cli sign IN.pdf SIGNATURE_IMAGE -o OUT.pdf [--initial] [--pages LIST]
#include <iostream>

#include "app/cli/command_registry.h"
#include "app/pdf/document.h"
#include "app/pdfedit/text_util.h"
#include "app/signatures/sign_document.h"

namespace ovn::cli {
namespace {

using pdfedit::fixed;

// Indexing positional[0] and positional[1] is in range because both arguments in the registration
// below are required, so parse_args throws before this runs when one is absent.
int run_sign(const ParsedArgs& args) {
    const std::vector<std::string>& positional = args.positional();
    // The option table has no notion of a required option, so the check is made here. An empty
    // value, as in --output=, is refused the same way as no option.
    const std::string out = args.value("--output").value_or("");
    if (out.empty())
        throw UsageError("--output is missing");
    // An empty list counts as no list: options.pages then keeps its default.
    const std::string pages = args.value("--pages").value_or("");
    signatures::SignOptions options;
    options.initial = args.has("--initial");
    if (!pages.empty()) {
        // The list is checked against the file's length before any work.
        const int count = pdf::Document::open(positional[0]).page_count();
        options.pages = signatures::parse_page_list(pages, count);
    }
    const auto report = signatures::sign_pdf_file(positional[0], positional[1], out, options);
    const auto& n = report.normalized;
    std::cout << "signature " << n.path.string() << " (" << n.width << " x " << n.height
              << " px";
    if (n.paper_level_estimated)
        std::cout << ", paper at level " << n.paper_level << " made transparent";
    std::cout << ")\n";
    for (const auto& p : report.pages) {
        const auto& s = p.spot;
        std::cout << "page " << p.number << ": " << fixed(s.width, 2) << " x "
                  << fixed(s.height, 2) << " pt at " << fixed(s.shown_x, 2) << ", "
                  << fixed(s.shown_y, 2) << " of the page as shown";
        // The second pair of coordinates appears only when page space differs from the page as
        // shown, so most simple output stays on one pair.
        if (s.x != s.shown_x || s.y != s.shown_y)
            std::cout << " (" << fixed(s.x, 2) << ", " << fixed(s.y, 2) << " in page space)";
        // One remark at most is printed per page, and lack of free space takes precedence over a
        // moved spot.
        if (!s.free)
            std::cout << ": no free space on this page, least covered spot";
        else if (s.moved)
            std::cout << ": free space away from the usual spot";
        std::cout << "\n";
    }
    std::cout << "wrote " << out << ": " << report.pages.size() << " of " << report.page_count
              << " page(s) signed\n";
    return 0;
}

// Constructing this object at namespace scope puts the command in the table before main looks it
// up. The parser stores an option under its full name, so run_sign asks for "--output" even when
// the call used -o.
const CommandRegistrar sign_command(
    {.name = "sign",
     .summary = "sign every page of a PDF in its free space",
     .synopsis = "IN.pdf SIGNATURE_IMAGE -o OUT.pdf [--initial] [--pages LIST]",
     .arguments = {{"IN.pdf", ""}, {"SIGNATURE_IMAGE", ""}},
     .options = {{"--output", "-o", "OUT.pdf", "the signed copy"},
                 {"--initial", "", "", "the small initial at the footer spot of every page"},
                 {"--pages", "", "LIST", "only these pages, e.g. 1,3,5-7"}}},
    run_sign);

}  // namespace
}  // namespace ovn::cli
