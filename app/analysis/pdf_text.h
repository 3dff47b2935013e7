#pragma once

// Plain text of PDF pages, as every analysis reads it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovn::pdf {
class Document;
}

namespace ovn::analysis {

// An open PDF whose page texts are extracted on first request and kept, so
// a file read once per analysis pass serves the classification, the cover
// and the annexure headings. A page whose extraction fails (MuPDF throws or
// reports content errors) has no text. Belongs to the thread that opened it.
class PageTextReader {
public:
    // An unreadable, encrypted or empty file gives a reader that is not ok()
    // and has no pages. Throws only std::bad_alloc.
    static PageTextReader open(const std::filesystem::path& path);
    // Reads a document already open on this thread (a file in memory, the
    // model RFP); takes it over. Throws only std::bad_alloc.
    static PageTextReader adopt(pdf::Document doc);

    PageTextReader(PageTextReader&&) noexcept;
    PageTextReader& operator=(PageTextReader&&) noexcept;
    ~PageTextReader();

    bool ok() const noexcept { return doc_ != nullptr; }
    int page_count() const noexcept { return static_cast<int>(pages_.size()); }
    // The page's text, lines joined by one line break; nullopt when the
    // page cannot be read or the number is out of range. Never throws.
    const std::optional<std::string>& page_text(int page);
    // The page's text or empty, for callers that count failures as empty.
    std::string page_text_or_empty(int page);
    // The squashed form of the page's text (see squash()), made once per
    // page; empty when the page cannot be read. Never throws a PdfError.
    const std::string& page_squashed(int page);

private:
    PageTextReader() = default;
    std::unique_ptr<pdf::Document> doc_;
    struct Slot {
        bool done = false;
        std::optional<std::string> text;
        std::optional<std::string> squashed;
    };
    std::vector<Slot> pages_;
};

// The whole text: every page's text in order, joined by one line break. Empty
// when the file cannot be opened or any page fails. Never throws.
std::string pdf_text(const std::filesystem::path& path);
std::string pdf_text(PageTextReader& reader);

}  // namespace ovn::analysis
