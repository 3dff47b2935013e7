#pragma once

// A fixture PDF opened as an output document with its edit session, a
// second copy of the same file that measures its pages, and the test
// signature, for the drawing and placement tests.

#include <string>
#include <vector>

#include "app/pdf/document.h"
#include "app/pdfedit/edit_session.h"
#include "app/signatures/signature_asset.h"

namespace ovn::signatures::testing {

// The clean-scan signature, normalised once per test program.
const SignatureAsset& test_signature();

class SignedPdf {
public:
    explicit SignedPdf(const std::string& fixture_name);
    explicit SignedPdf(std::string bytes, bool /*raw*/);

    pdfedit::EditSession& session() { return *session_; }
    pdfedit::PdfPage page(int index = 0) const { return session_->page(index); }
    pdf_document* doc() const { return out_.pdf(); }
    int page_count() const { return out_.page_count(); }
    // Measures page `index` by the untouched copy.
    void measure(int index = 0);
    // The decoded content streams of the page, in /Contents order.
    std::vector<std::string> streams(int index = 0) const;
    // The page as shown, in grey at `zoom`: width, height, samples.
    struct Grey {
        int w = 0, h = 0;
        std::vector<unsigned char> px;
        double zoom = 1;
        // Dark pixels (under 160) in a rectangle of the shown page (points, y up).
        int dark_in(double x0, double y0, double x1, double y1, double page_height) const;
    };
    Grey render(int index = 0, double zoom = 1.0) const;
    // The whole document written out.
    std::string bytes() const;
    // Writes the document to $OVN_SIGNATURES_SAVE_DIR/<name> when that is set,
    // for looking at the signed pages.
    void save_if_asked(const std::string& name) const;

private:
    pdf::Document out_;
    pdf::Document src_;
    std::unique_ptr<pdfedit::EditSession> session_;
};

}  // namespace ovn::signatures::testing
