#pragma once

// Internal to the post-steps on the written bid file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/pdf/handles.h"

namespace ovn::annexures::detail {

// A working file beside the output: path + suffix, removed when the guard
// ends unless it has been moved over the output.
class WorkingFile {
public:
    WorkingFile(const std::filesystem::path& output, std::string_view suffix);
    ~WorkingFile();
    WorkingFile(const WorkingFile&) = delete;
    WorkingFile& operator=(const WorkingFile&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }
    // Saves `doc` here (deflate; garbage collection 3, or 4 to merge
    // identical streams too). Throws PdfError.
    void save(pdf_document* doc, int garbage = 3);
    // Moves the saved file over the output in one rename. Call after the
    // document read from the output is closed. Throws filesystem_error.
    void replace_output();

private:
    std::filesystem::path output_, path_;
    bool moved_ = false;
};

}  // namespace ovn::annexures::detail

namespace ovn::pdf {
class Document;
class TextPage;
}  // namespace ovn::pdf

namespace ovn::annexures::detail {

// Where the cover of the RFP prints its reference: the line's box right of
// the REF NUMBER label, on the first of the first four pages that has it.
struct CoverReference {
    int page = -1;
    fz_rect clip{};
};
std::optional<CoverReference> cover_reference_clip(const pdf::Document& rfp);

// A printed word: its text and box (MuPDF page space).
struct PageWord {
    std::string text;
    fz_rect box{};
};
std::vector<PageWord> page_words(const pdf::TextPage& text);

// The words of `before` that `after` lacks at the same place (the same
// text, its box within `tolerance` points), leaving out those whose centre
// lies in `except`: what a rework moved or lost outside the part it rewrote.
std::vector<PageWord> words_not_kept(const std::vector<PageWord>& before,
                                     const std::vector<PageWord>& after, const fz_rect& except,
                                     double tolerance = 2.0);

}  // namespace ovn::annexures::detail
