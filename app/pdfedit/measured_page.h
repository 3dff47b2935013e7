#pragma once

// The measured-page registry: pages of the output document mapped to the
// MuPDF page of the same source file and page number, whose glyphs MuPDF
// measures. Coordinates of a measured page are MuPDF-style (y downward) in
// a frame where the page's own user space converts exactly by x = x and
// y_pdf = H - y (H = media box height), whatever the page's rotation or media
// box origin. The edit session owns the measured pages of its output.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdf/handles.h"
#include "app/pdf/objects.h"
#include "app/pdfedit/page_ref.h"

namespace ovn::pdfedit {

struct MeasuredChar {
    char32_t c = 0;
    fz_rect box{};
    fz_point origin{};
    float size = 0;
    std::string font;
};

// Characters of one line that share font, size and baseline.
struct MeasuredSpan {
    std::vector<MeasuredChar> chars;
    fz_rect line_box{};
};

struct MeasuredWord {
    std::string text;
    fz_rect box{};
};

struct DrawingItem {
    enum Kind { Line, Rect } kind = Line;
    fz_point a{}, b{};  // a line's ends
    fz_rect rect{};     // a rectangle
    bool filled = false;  // drawn by a fill (else a stroke: its outline only)
};

class MeasuredPage {
public:
    // Keeps a reference to `doc`. Throws PdfError when the page can't be loaded.
    MeasuredPage(fz_document* doc, int page_number);
    MeasuredPage(const MeasuredPage&) = delete;
    MeasuredPage& operator=(const MeasuredPage&) = delete;

    double height() const { return height_; }
    // The transformation from the page's own space to the measured frame.
    fz_matrix frame() const { return frame_; }
    // Spans of text in reading order. Throws PdfError.
    const std::vector<MeasuredSpan>& spans();
    // Words: runs of non-space characters of a line. Throws PdfError.
    const std::vector<MeasuredWord>& words();
    // MuPDF's search (case-insensitive, hyphenation at line ends joined,
    // white space kept): one rectangle per line piece. Throws PdfError.
    std::vector<fz_rect> search(const std::string& needle);
    // Lines and rectangles of the page's filled and stroked paths. Throws PdfError.
    const std::vector<DrawingItem>& drawings();
    // Boxes of the page's pictures and of each of its paths. Throws PdfError.
    const pdf::PageObjects& objects();
    // The page rendered in the measured frame at `zoom` (RGB, no alpha):
    // pixel = (x * zoom - pixmap x, y * zoom - pixmap y). Throws PdfError.
    pdf::PixmapPtr render(float zoom);

private:
    pdf::StextPagePtr build_stext(int flags);
    void run_device(fz_device* dev);

    pdf::DocumentPtr doc_;
    pdf::PagePtr page_;
    fz_matrix frame_ = fz_identity;
    fz_rect bounds_{};
    double height_ = 0;
    pdf::StextPagePtr text_;
    pdf::StextPagePtr search_text_;
    std::optional<std::vector<MeasuredSpan>> spans_;
    std::optional<std::vector<MeasuredWord>> words_;
    std::optional<std::vector<DrawingItem>> drawings_;
    std::optional<pdf::PageObjects> objects_;
};

}  // namespace ovn::pdfedit
