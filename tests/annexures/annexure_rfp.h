#pragma once

// An RFP opened the way the bid assembly opens it for the annexure fills: an
// output copy whose pages the fills draw on, every page measured by an
// untouched source copy, the annexure pages found by their headings; a
// signer that records where it signs and draws a visible frame there; what
// the fills drew, read back from the output pages.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/annexures/annexures.h"
#include "app/pdf/document.h"
#include "app/pdfedit/text_geometry.h"

namespace ovn::annexures::testing {

class AnnexureRfp {
public:
    // A fixture of the generator, or the model RFP shipped in assets/.
    explicit AnnexureRfp(const std::string& fixture_name);
    static AnnexureRfp model();
    static AnnexureRfp from_bytes(const std::string& bytes);

    pdfedit::EditSession& session() { return *session_; }
    const PageList& pages() const { return pages_; }
    PageList& pages() { return pages_; }
    pdfedit::PdfPage page(int n) const;
    int page_count() const { return static_cast<int>(pages_.size()); }

    // Page of annexure `number` (1 to 10) as the assembly finds it: the last
    // page with its title, moved on to its body page for II to V, VIII to X.
    int annexure(int number);

    // Texts the fills drew on page n: the output page's text runs that the
    // source page does not show.
    std::vector<pdfedit::TextPosition> drawn(int n);
    // The first drawn text equal to `text`, or none.
    std::optional<pdfedit::TextPosition> drawn_text(int n, const std::string& text);
    // Where MuPDF's structured text of output page n shows `text` (the
    // match whose baseline is nearest `baseline`), in PDF points, y upward.
    struct Box {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::optional<Box> text_box(int n, const std::string& text, double baseline);
    // The content streams appended to page n.
    std::string overlay(int n);
    // The signatures drawn on page n, in drawing order.
    struct Placed {
        double x = 0, y = 0, width = 0, height = 0;
    };
    std::vector<Placed> signatures(int n);
    // Page n's text on the source copy (for comparisons).
    std::vector<pdfedit::TextPosition> printed(int n);
    // The words page n prints (source copy), as MuPDF reads them, y upward.
    struct Word {
        std::string text;
        Box box;
    };
    std::vector<Word> printed_words(int n);
    // Where each text the fills drew on page n shows (y upward): its box as
    // MuPDF reads the output page, else estimated from its size.
    std::vector<std::pair<pdfedit::TextPosition, Box>> drawn_boxes(int n);
    // The printed leaders of page n that still show beside a drawn value:
    // leaders on the value's line with no printed word between them and the
    // value, whose ink shows outside every drawn text on the output page.
    std::vector<std::string> leaders_left(int n);

    // Writes the source as given and the output as drawn, as the bid
    // assembly writes its file.
    void save_source(const std::filesystem::path& path) const;
    void save_output(const std::filesystem::path& path) const;

    // Writes page n as drawn to $OVN_ANNEXURES_RENDER_DIR/<name>.png when set.
    void render(int n, const std::string& name);

private:
    explicit AnnexureRfp(std::string bytes, int);
    std::string bytes_;
    pdf::Document out_;
    pdf::Document src_;
    std::unique_ptr<pdfedit::EditSession> session_;
    PageList pages_;
    std::vector<int> headings_;
    std::vector<int> original_streams_;
};

// The signature the tests sign with: a PNG of 400 x 160 pixels written once
// per run, drawn at the master size of 135 x 54 points.
const signatures::SignatureAsset& signature();

// The shipped Unicode font of the source tree.
std::filesystem::path unicode_font_file();

// A proprietorship bidder with every field.
profiles::BidderRecord proprietor();
analysis::RfpRecord sehore_rfp();

// The text of the LayoutError `fn` raises, else "(no failure)".
std::string failure_of(const std::function<void()>& fn);

// A fixture's name as a test name: "annexures/model_words.pdf" gives
// "model_words_pdf".
std::string case_name(std::string fixture);

}  // namespace ovn::annexures::testing
