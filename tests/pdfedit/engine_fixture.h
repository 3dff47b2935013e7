#pragma once

// Test PDFs of the fixture generator opened for the page editing engine: an
// output copy that the tests draw on, and a source copy that measures it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdf/document.h"
#include "app/pdfedit/edit_session.h"
#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/page_ref.h"

namespace ovn::pdfedit::testing {

class EnginePdf {
public:
    explicit EnginePdf(const std::string& fixture_name);
    ~EnginePdf();

    PdfPage page(int index = 0) const;
    pdf_document* doc() const { return out_.pdf(); }
    // The edit session of the output copy.
    EditSession& session() const { return *session_; }
    // Ends the session and starts a new one, as the next output would.
    void new_session();
    // Registers page `index` as measured by the untouched source copy.
    void measure(int index = 0) const;
    // The decoded content streams of the page, in /Contents order.
    std::vector<std::string> streams(int index = 0) const;
    int page_count() const { return out_.page_count(); }
    // Where MuPDF's structured text of the edited page shows `text` (the
    // first match), in PDF points with y upward; none when it is not there.
    struct Box {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::optional<Box> text_box(const std::string& text, int index = 0) const;
    // Writes the edited document to $OVN_PDFEDIT_SAVE_DIR/<name> when that is
    // set, for looking at the drawn overlays.
    void save_if_asked(const std::string& name) const;

private:
    pdf::Document out_;
    pdf::Document src_;
    std::unique_ptr<EditSession> session_;
};

// The fixture's bytes.
std::string fixture_bytes(const std::string& name);

}  // namespace ovn::pdfedit::testing
