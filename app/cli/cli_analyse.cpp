// orvane-cli analyse: classifies tender (or bidder) PDFs and reads RFP covers.
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "app/analysis/analyse_document.h"
#include "app/analysis/collect_pdfs.h"
#include "app/cli/command_registry.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ovn::cli {
namespace {

namespace fs = std::filesystem;

// Works in two passes: the inputs are first expanded into one list of files without repeats, then
// each file is analysed in list order and its results are appended to two JSON arrays. Progress
// and errors go to standard error, so standard output holds nothing but the final JSON object.
int run_analyse(const ParsedArgs& args) {
    // Every page's text structures are made and freed in turn; keep the freed
    // heap for the next page instead of returning it to the system each time.
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Each time the heap grows it asks for 8 MiB more than needed, which saves system calls across
    // many small allocations.
    mallopt(M_TOP_PAD, 8 << 20);
#endif
    if (args.has("--tender") && args.has("--bidder"))
        throw UsageError("choose one of --tender and --bidder");
    const std::string source = args.has("--bidder") ? analysis::SOURCE_BIDDER : analysis::SOURCE_TENDER;
    const bool with_text = args.has("--text");
    const std::vector<std::string>& inputs = args.positional();
    // Folders give their PDFs in sorted order; each path is taken once.
    std::vector<fs::path> files;
    // Keyed by the text of the absolute path, so "a.pdf" and its full path from the current folder
    // count as one file.
    std::set<std::string> seen;
    int missing = 0;
    for (const std::string& in : inputs) {
        std::error_code ec;
        std::vector<fs::path> found;
        if (fs::is_directory(in, ec)) {
            found = analysis::collect_pdfs(in);
        } else if (fs::exists(in, ec)) {
            // A path that exists and is not a folder is taken whatever its extension.
            found.push_back(in);
        } else {
            std::cerr << "orvane-cli: no such file or folder: " << in << "\n";
            // A missing input does not stop the run: the others are still analysed, and the count
            // only turns the exit status into 1.
            ++missing;
            continue;
        }
        for (fs::path& p : found) {
            fs::path abs = fs::absolute(p, ec);
            if (seen.insert(abs.string()).second)
                files.push_back(abs);
        }
    }
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    nlohmann::ordered_json rfps = nlohmann::ordered_json::array();
    const size_t total = std::max<size_t>(1, files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // The percentage counts files already finished: with four files, the third (i = 2) shows
        // 200 / 4 = 50.
        std::cerr << "[" << (100 * i / total) << "%] Reading "
                  << (source == analysis::SOURCE_TENDER ? "tender: " : "bidder file: ")
                  << files[i].filename().string() << "\n";
        // Bidder files carry their 0-based place in the list without repeats; for tender files the
        // index stays unset.
        std::optional<int> index;
        if (source == analysis::SOURCE_BIDDER)
            index = static_cast<int>(i);
        const analysis::AnalysedDocument doc = analysis::analyse_document(files[i], source, index);
        items.push_back(analysis::to_json(doc.item, with_text));
        if (doc.rfp)
            rfps.push_back(analysis::to_json(*doc.rfp));
    }
    std::cerr << "[100%] " << files.size() << " file(s) analysed, " << rfps.size()
              << " RFP(s) detected\n";
    // The arrays are moved from here on, so their sizes have to be printed before this point.
    nlohmann::ordered_json out;
    out["items"] = std::move(items);
    out["rfps"] = std::move(rfps);
    // Texts from damaged files may hold invalid UTF-8: replace, never fail.
    std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return missing ? 1 : 0;
}

// A namespace-scope object: its constructor runs during static initialisation and receives
// run_analyse along with the help texts.
const CommandRegistrar analyse_command(
    {.name = "analyse",
     .summary = "classify PDFs and read RFP covers: analyse [--tender|--bidder] [--text] PATH...",
     .synopsis = "[--tender|--bidder] [--text] PATH...",
     .arguments = {{"PATH...", "a PDF file, or a folder whose PDFs are read"}},
     .options = {{"--tender", "", "", "read the files as tender documents (the default)"},
                 {"--bidder", "", "", "read the files as the bidder's documents"},
                 {"--text", "", "", "include each file's extracted text in the JSON"}}},
    run_analyse);

}  // namespace
}  // namespace ovn::cli
