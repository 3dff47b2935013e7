/*
 * Keeps per-page editing state in containers keyed by page_identity, so different PdfPage values
 * for the same page find the same entry. Measurements and walks are owned here, and the pointers
 * handed out last until that entry is replaced or erased.
 */
#include "app/pdfedit/edit_session.h"

#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/text_walker.h"

namespace ovn::pdfedit {

EditSession::EditSession(pdf_document* output) noexcept : output_(output) {}

// Defined here, where MeasuredPage and WalkResult are complete types, as their unique_ptrs
// require.
EditSession::~EditSession() = default;

PdfPage EditSession::page(int number) const {
    return pdf_page_at(output_, number);
}

bool EditSession::first_isolation(const PdfPage& page) {
    return isolated_.insert(page_identity(page)).second;
}

bool EditSession::measure_page(const PdfPage& page, fz_document* source, int page_number) {
    // Erased first, so a failed load cannot leave the previous measurement in use.
    measured_.erase(page_identity(page));
    try {
        measured_[page_identity(page)] = std::make_unique<MeasuredPage>(source, page_number);
    } catch (const pdf::PdfError&) {
        return false;
    }
    return true;
}

void EditSession::forget_measure(const PdfPage& page) {
    measured_.erase(page_identity(page));
}

MeasuredPage* EditSession::measured_page(const PdfPage& page) const {
    auto it = measured_.find(page_identity(page));
    return it == measured_.end() ? nullptr : it->second.get();
}

const WalkResult* EditSession::kept_walk(const PdfPage& page) const {
    auto it = walks_.find(page_identity(page));
    return it == walks_.end() ? nullptr : it->second.get();
}

void EditSession::keep_walk(const PdfPage& page, WalkResult walk) {
    walks_[page_identity(page)] = std::make_unique<WalkResult>(std::move(walk));
}

void EditSession::page_changed(const PdfPage& page) {
    walks_.erase(page_identity(page));
}

}  // namespace ovn::pdfedit
