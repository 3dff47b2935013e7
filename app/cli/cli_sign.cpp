// orvane-cli sign IN.pdf SIGNATURE_IMAGE -o OUT.pdf [--initial] [--pages LIST]
#include <iostream>

#include "app/cli/command_registry.h"
#include "app/pdf/document.h"
#include "app/pdfedit/text_util.h"
#include "app/signatures/sign_document.h"

namespace ovn::cli {
namespace {

using pdfedit::fixed;

// Goes to standard error on wrong arguments; --help prints the copy given to the registrar below,
// so a change of wording belongs in both.
constexpr const char* USAGE =
    "usage: orvane-cli sign IN.pdf SIGNATURE_IMAGE -o OUT.pdf [--initial] [--pages LIST]\n";

// Returns 2 for wrong arguments and 0 once the file is signed. Failures in parsing the page list
// or in signing travel as exceptions to main, which turns them into status 1.
int run_sign(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::string out, pages;
    signatures::SignOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option that needs a value but stands last falls through to the positionals: "a.pdf
        // b.png -o" gives three of them, so the count check below answers with the usage text.
        if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--pages" && i + 1 < args.size()) {
            pages = args[++i];
        } else if (args[i] == "--initial") {
            options.initial = true;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2 || out.empty()) {
        std::cerr << USAGE;
        return 2;
    }
    // The input is opened here only for its page count; without --pages, options.pages keeps its
    // default.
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
        // The second pair is printed only where it differs from the first, so equal positions are
        // not repeated.
        if (s.x != s.shown_x || s.y != s.shown_y)
            std::cout << " (" << fixed(s.x, 2) << ", " << fixed(s.y, 2) << " in page space)";
        // Having no free space takes precedence over having moved, so a page gets at most one of
        // the two remarks.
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

// Its constructor runs before main and stores run_sign under "sign", which is how main finds the
// command.
const CommandRegistrar sign_command(
    "sign", "sign every page of a PDF in its free space",
    "usage: orvane-cli sign IN.pdf SIGNATURE_IMAGE -o OUT.pdf [--initial] [--pages LIST]\n",
    run_sign);

}  // namespace
}  // namespace ovn::cli
