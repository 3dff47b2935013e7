#pragma once

// The damaged PDFs from public test suites that every PDF entry point must
// read without a crash. The corpus lives beside the checkout, not in it;
// where it is absent the list is empty and the tests that need it skip.

#include <algorithm>
#include <filesystem>
#include <vector>

namespace ovn::testing {

// The corpus's PDF files in name order; none without the corpus.
inline std::vector<std::filesystem::path> corpus_pdfs() {
    std::vector<std::filesystem::path> out;
    const std::filesystem::path dir = OVN_CORPUS_DIR;
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec))
        return out;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".pdf")
            out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace ovn::testing
