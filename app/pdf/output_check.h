#pragma once

// The check every PDF this program writes passes before it is reported
// made: it is reopened from disk, as a reader would. MuPDF repairs some
// damaged files while saving them and may drop what was added before the
// save, a file can keep an /Encrypt whose keys no longer fit its streams
// (every page then shows blank), or a page tree can come out empty.

#include <filesystem>
#include <string>
#include <vector>

namespace ovn::pdf {

struct OutputExpectation {
    int pages = -1;                 // the page count it must have; -1: at least one
    bool may_be_encrypted = false;  // the input was encrypted itself
    bool render_every_page = true;
    // Pixel size of a picture every page must draw visibly inside the
    // page (a signature); 0 x 0: not checked.
    int picture_width = 0;
    int picture_height = 0;
    std::vector<int> picture_pages;  // 1-based pages that must show it; empty: every page
    std::string shown_name;          // the file's name in messages; empty: its own
    // The file it was made from: a page whose content shows errors its
    // source's page did not have (streams that no longer decode, say) fails.
    std::filesystem::path source;
};

// Empty when the file at `path` meets `expected`, else the operator's
// message naming the file and what is wrong. Never throws but std::bad_alloc.
std::string written_pdf_problem(const std::filesystem::path& path,
                                const OutputExpectation& expected);

// Whether the PDF at `path` carries an /Encrypt dictionary (also one that
// opens without a password). False for a file that cannot be opened.
// Never throws but std::bad_alloc.
bool pdf_is_encrypted(const std::filesystem::path& path);

}  // namespace ovn::pdf
