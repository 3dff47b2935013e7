/*
 * Carries an edited PDF through a sibling working file: save writes it, replace_output renames it
 * over the output, and the destructor removes whatever was not moved.
 */
#include "app/annexures/post_steps_p.h"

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
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove(path_, ec);
    }
}

void WorkingFile::save(pdf_document* doc) {
    pdf::SaveOptions o;
    o.garbage = 3;
    o.deflate = true;
    pdf::save_pdf(pdf::context(), doc, path_, o);
}

void WorkingFile::replace_output() {
    fs::rename(path_, output_);
    moved_ = true;
}

}  // namespace ovn::annexures::detail
