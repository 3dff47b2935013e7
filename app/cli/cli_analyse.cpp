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

// Gathers file and folder arguments into one list of absolute paths, runs analyse_document on them
// in turn and prints one JSON object with "items" and "rfps". Standard output carries that object
// alone; progress and complaints about paths go to standard error. The registrar at the end hands
// run_analyse to the command registry.
constexpr const char* USAGE =
    "usage: orvane-cli analyse [--tender|--bidder] [--text] PATH...\n"
    "  PATH       a PDF file, or a folder whose PDFs are read\n"
    "  --tender   read the files as tender documents (the default)\n"
    "  --bidder   read the files as the bidder's documents\n"
    "  --text     include each file's extracted text in the JSON\n";

// Returns 2 when no path is given, 1 when at least one path does not exist, else 0. A missing path
// does not stop the run: the others are still analysed and the JSON is still printed.
int run_analyse(const std::vector<std::string>& args) {
    // Every page's text structures are made and freed in turn; keep the freed
    // heap for the next page instead of returning it to the system each time.
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 8 << 20);
#endif
    std::string source = analysis::SOURCE_TENDER;
    bool with_text = false;
    std::vector<std::string> inputs;
    for (const std::string& a : args) {
        // The last of --bidder and --tender wins and applies to the whole run, even to paths given
        // before it. An unrecognised option is looked up as a path.
        if (a == "--bidder")
            source = analysis::SOURCE_BIDDER;
        else if (a == "--tender")
            source = analysis::SOURCE_TENDER;
        else if (a == "--text")
            with_text = true;
        else
            inputs.push_back(a);
    }
    if (inputs.empty()) {
        std::cerr << USAGE;
        return 2;
    }
    // Folders give their PDFs in sorted order; each path is taken once.
    std::vector<fs::path> files;
    std::set<std::string> seen;
    int missing = 0;
    for (const std::string& in : inputs) {
        std::error_code ec;
        std::vector<fs::path> found;
        if (fs::is_directory(in, ec)) {
            found = analysis::collect_pdfs(in);
        } else if (fs::exists(in, ec)) {
            found.push_back(in);
        } else {
            std::cerr << "orvane-cli: no such file or folder: " << in << "\n";
            ++missing;
            continue;
        }
        for (fs::path& p : found) {
            // Duplicates are found by the text of the absolute path, so a file named on its own
            // and again through its folder is read once. Symbolic links are not resolved.
            fs::path abs = fs::absolute(p, ec);
            if (seen.insert(abs.string()).second)
                files.push_back(abs);
        }
    }
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    nlohmann::ordered_json rfps = nlohmann::ordered_json::array();
    const size_t total = std::max<size_t>(1, files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // Counts the files finished before this one: with four files the lines show 0, 25, 50 and
        // 75, and 100 follows the loop.
        std::cerr << "[" << (100 * i / total) << "%] Reading "
                  << (source == analysis::SOURCE_TENDER ? "tender: " : "bidder file: ")
                  << files[i].filename().string() << "\n";
        // Bidder files carry their zero-based place in the de-duplicated list; tender files pass
        // no index.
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
    nlohmann::ordered_json out;
    out["items"] = std::move(items);
    out["rfps"] = std::move(rfps);
    // Texts from damaged files may hold invalid UTF-8: replace, never fail.
    std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return missing ? 1 : 0;
}

const CommandRegistrar analyse_command(
    "analyse", "classify PDFs and read RFP covers: analyse [--tender|--bidder] [--text] PATH...",
    USAGE, run_analyse);

}  // namespace
}  // namespace ovn::cli
