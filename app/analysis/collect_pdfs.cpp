/*
 * Walks a folder tree without throwing on file system errors, gathers paths by their file name
 * ending, then sorts them so the result does not depend on directory order.
 */
#include "app/analysis/collect_pdfs.h"

#include <algorithm>

#include "app/common/text.h"

namespace ovn::analysis {

std::vector<std::filesystem::path> collect_pdfs(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return out;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // An error while advancing ends the walk, but the paths found so far are still returned.
        if (ec)
            break;
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        std::error_code type_ec;
        if (entry.is_directory(type_ec)) {
            // Must happen before the next increment, which is when the iterator would enter the
            // folder.
            if (upper(name) == "FINAL_OUTPUT")
                it.disable_recursion_pending();
            continue;
        }
        if (name.size() >= 4 && upper(name.substr(name.size() - 4)) == ".PDF")
            out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    // unique() drops only neighbouring equals, hence the sort first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace ovn::analysis
