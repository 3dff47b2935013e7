/*
 * Opens a PDF and hands out its page texts, extracting a page at most once and remembering
 * failures as well as results. A reader is in one of two states after opening: a document with one
 * slot per page, or no document and no slots. The joined text is all or nothing, since one
 * unreadable page empties it.
 */
#include "app/analysis/pdf_text.h"

#include "app/common/text.h"
#include "app/pdf/document.h"
#include "app/pdf/text.h"

namespace ovn::analysis {

// Defaulted here because the header only forward-declares Document, and unique_ptr needs the
// complete type to destroy it.
PageTextReader::PageTextReader(PageTextReader&&) noexcept = default;
PageTextReader& PageTextReader::operator=(PageTextReader&&) noexcept = default;
PageTextReader::~PageTextReader() = default;

PageTextReader PageTextReader::open(const std::filesystem::path& path) {
    try {
        return adopt(pdf::Document::open(path));
    } catch (const pdf::PdfError&) {
        return PageTextReader();
    }
}

PageTextReader PageTextReader::adopt(pdf::Document doc) {
    PageTextReader r;
    auto owned = std::make_unique<pdf::Document>(std::move(doc));
    try {
        const int n = owned->page_count();  // throws for a locked file
        r.pages_.resize(static_cast<size_t>(std::max(0, n)));
        // Handed over only after the page count succeeded, so a failure leaves doc_ null and ok()
        // false.
        r.doc_ = std::move(owned);
    } catch (const pdf::PdfError&) {
        r.pages_.clear();
    }
    return r;
}

const std::optional<std::string>& PageTextReader::page_text(int page) {
    static const std::optional<std::string> none;
    if (!doc_ || page < 0 || page >= page_count())
        return none;
    Slot& slot = pages_[static_cast<size_t>(page)];
    if (!slot.done) {
        // Set before the attempt, so a page that fails is not extracted again.
        slot.done = true;
        try {
            pdf::TextPage t = doc_->load_page(page).text();
            if (t.errors() == 0)
                slot.text = t.plain_text();
        } catch (const pdf::PdfError&) {
            slot.text.reset();
        }
    }
    return slot.text;
}

std::string PageTextReader::page_text_or_empty(int page) {
    const auto& t = page_text(page);
    return t ? *t : std::string();
}

const std::string& PageTextReader::page_squashed(int page) {
    static const std::string none;
    const auto& text = page_text(page);
    if (!text)
        return none;
    // A page with text has passed the range check in page_text, so the index is valid.
    Slot& slot = pages_[static_cast<size_t>(page)];
    if (!slot.squashed)
        slot.squashed = squash(*text);
    return *slot.squashed;
}

std::string pdf_text(PageTextReader& reader) {
    if (!reader.ok())
        return {};
    std::string out;
    for (int i = 0; i < reader.page_count(); ++i) {
        const auto& t = reader.page_text(i);
        if (!t)
            return {};
        if (i)
            out.push_back('\n');
        out += *t;
    }
    return out;
}

std::string pdf_text(const std::filesystem::path& path) {
    PageTextReader reader = PageTextReader::open(path);
    return pdf_text(reader);
}

}  // namespace ovn::analysis
