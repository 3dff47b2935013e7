/*
 * Reads tender or bidder files straight into a ReviewState in one blocking call, reporting
 * progress on the way. Both entry points turn the given paths into one list of files with
 * input_files, empty their side of the state and fill it again file by file. The tender side also
 * gathers the RFPs and ticks them at the end, when their number is known.
 */
#include "app/assembly/review_inputs.h"

#include <set>

#include "app/analysis/analyse_document.h"
#include "app/analysis/collect_pdfs.h"

namespace ovn::assembly {

namespace fs = std::filesystem;

// A path that is neither a folder nor a regular file adds nothing and raises no error.
std::vector<fs::path> input_files(const std::vector<fs::path>& paths) {
    std::vector<fs::path> files;
    std::set<std::string> seen;
    for (const fs::path& in : paths) {
        std::error_code ec;
        std::vector<fs::path> found;
        if (fs::is_directory(in, ec))
            found = analysis::collect_pdfs(in);
        else if (fs::is_regular_file(in, ec))
            found.push_back(in);
        for (const fs::path& f : found) {
            fs::path abs = fs::absolute(f, ec);
            // The first occurrence keeps its place, so a file named directly and again through its
            // folder is listed once. Paths are compared as text.
            if (!ec && seen.insert(abs.string()).second)
                files.push_back(abs);
        }
    }
    return files;
}

void review_tender(ReviewState& state, const std::vector<fs::path>& paths,
                   const ProgressFn& progress) {
    // The root is set by the first path ever given and kept on later calls: a folder is its own
    // root, a file gives its parent folder.
    if (!paths.empty() && state.tender_root.empty()) {
        std::error_code ec;
        const fs::path first = fs::absolute(paths.front(), ec);
        state.tender_root = fs::is_directory(first, ec) ? first : first.parent_path();
    }
    const std::vector<fs::path> files = input_files(paths);
    state.tender_file_count = static_cast<int>(files.size());
    state.tender_items.clear();
    state.rfps.clear();
    progress(5, "Refreshing Tender / LSK files...");
    const std::size_t total = std::max<std::size_t>(1, files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Reading moves from 10 towards 80: four files report 10, 27, 45 and 62.
        progress(10 + static_cast<int>(70 * i / total),
                 "Reading tender: " + files[i].filename().string());
        analysis::AnalysedDocument doc = analysis::analyse_document(files[i], analysis::SOURCE_TENDER);
        if (doc.rfp)
            state.rfps.push_back({std::move(*doc.rfp), false, std::nullopt});
        state.tender_items.push_back(std::move(doc.item));
    }
    // Must follow the loop, because the rule depends on the final number of RFPs.
    apply_automatic_ticks(state.rfps);
    progress(100, "Tender / LSK refresh completed.");
}

void review_bidder(ReviewState& state, const std::vector<fs::path>& paths,
                   const ProgressFn& progress) {
    const std::vector<fs::path> files = input_files(paths);
    state.bidder_file_count = static_cast<int>(files.size());
    state.bidder_items.clear();
    progress(5, "Refreshing bidder documents only...");
    const std::size_t total = std::max<std::size_t>(1, files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        progress(15 + static_cast<int>(65 * i / total),
                 "Reading bidder: " + files[i].filename().string());
        // The index is the position in the list without duplicates, not in the paths as given.
        state.bidder_items.push_back(
            analysis::analyse_document(files[i], analysis::SOURCE_BIDDER, static_cast<int>(i)).item);
    }
    progress(100, "Bidder documents reviewed. Bidder Profile was not changed.");
}

}  // namespace ovn::assembly
