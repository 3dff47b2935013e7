/*
 * Saves a changed PDF to a sibling of the output, so that the output is replaced by a complete
 * save or left as it was, and compares the words of a page before and after a rework. The caller
 * saves, closes the document read from the output, then moves the sibling over it; leaving the
 * scope before that move deletes the sibling.
 */
#include "app/annexures/post_steps_p.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "app/pdf/context.h"
#include "app/pdf/save.h"

namespace ovn::annexures::detail {

namespace fs = std::filesystem;

WorkingFile::WorkingFile(const fs::path& output, std::string_view suffix)
    : output_(output), path_(output) {
    path_ += std::string(suffix);
}

WorkingFile::~WorkingFile() {
    if (!moved_) {
        // The error_code form keeps the destructor from throwing, and a working file that was
        // never written is no error to it.
        std::error_code ec;
        fs::remove(path_, ec);
    }
}

void WorkingFile::save(pdf_document* doc, int garbage) {
    pdf::SaveOptions o;
    o.garbage = garbage;
    o.deflate = true;
    pdf::save_pdf(pdf::context(), doc, path_, o);
}

void WorkingFile::replace_output() {
    fs::rename(path_, output_);
    // Set after the rename has returned: when the rename throws, the destructor still removes the
    // working file.
    moved_ = true;
}

std::vector<PageWord> words_not_kept(const std::vector<PageWord>& before,
                                     const std::vector<PageWord>& after, const fz_rect& except,
                                     double tolerance) {
    std::vector<PageWord> lost;
    for (const PageWord& w : before) {
        const fz_point c = fz_make_point((w.box.x0 + w.box.x1) / 2, (w.box.y0 + w.box.y1) / 2);
        if (fz_is_point_inside_rect(c, except))
            continue;
        const bool kept = std::any_of(after.begin(), after.end(), [&](const PageWord& a) {
            return a.text == w.text && std::fabs(a.box.x0 - w.box.x0) <= tolerance &&
                   std::fabs(a.box.y0 - w.box.y0) <= tolerance;
        });
        if (!kept)
            lost.push_back(w);
    }
    return lost;
}

}  // namespace ovn::annexures::detail
