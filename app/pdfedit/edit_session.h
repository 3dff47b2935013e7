#pragma once

// The state that belongs to one output document while it is being edited:
// which pages have had their own content wrapped, which source page measures
// each output page, the text walks already made, and the signature pictures
// already embedded. One session per output document, made when the output is
// started and dropped when it is written; every engine operation that reads
// or draws takes it. A session and its pages belong to the thread that made
// it.

#include <map>
#include <memory>
#include <set>
#include <typeindex>
#include <utility>

#include "app/pdfedit/page_ref.h"

namespace ovn::pdfedit {

class MeasuredPage;
struct WalkResult;

class EditSession {
public:
    // Edits `output`, which must outlive the session. Never throws.
    explicit EditSession(pdf_document* output) noexcept;
    ~EditSession();
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    pdf_document* document() const noexcept { return output_; }

    // Page `number` (0-based) of the output document. Throws PdfError.
    PdfPage page(int number) const;

    // True the first time it is called for `page`: its own content is
    // wrapped then, and only then.
    bool first_isolation(const PdfPage& page);

    // Measures `page` by page `page_number` (0-based) of `source`, which the
    // session keeps a reference to. False, and the page left unmeasured,
    // when MuPDF cannot load that page.
    bool measure_page(const PdfPage& page, fz_document* source, int page_number);
    // Forgets the measurement of `page`.
    void forget_measure(const PdfPage& page);
    // The page that measures `page`, owned by the session, or null.
    MeasuredPage* measured_page(const PdfPage& page) const;

    // The text walk of `page` kept since the session last drew on it, or null.
    const WalkResult* kept_walk(const PdfPage& page) const;
    void keep_walk(const PdfPage& page, WalkResult walk);
    // Called by every drawing on `page`: its kept walk no longer holds.
    void page_changed(const PdfPage& page);

    // A per-output cache of a unit above the engine (the signature picture
    // embedded once per output), one per type, made empty on first use. It
    // lives as long as the session.
    template <class T>
    T& cache() {
        std::shared_ptr<void>& slot = caches_[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

private:
    using PageKey = std::pair<const pdf_document*, const pdf_obj*>;

    pdf_document* output_;
    std::set<PageKey> isolated_;
    std::map<PageKey, std::unique_ptr<MeasuredPage>> measured_;
    std::map<PageKey, std::unique_ptr<WalkResult>> walks_;
    std::map<std::type_index, std::shared_ptr<void>> caches_;
};

}  // namespace ovn::pdfedit
