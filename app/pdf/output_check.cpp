/*
 * Reopens a finished PDF and returns the first problem found as a message, or an empty string.
 * Checks on the whole document come first: file type, password, encryption, repair, page count.
 * Each page is then run into a small pixmap to count errors, and into a device that only watches
 * for the signature picture. Errors are held against the same page of the source file, so flaws
 * the source already had are not blamed on the output. A PdfError on the way also becomes a
 * message, worded by whether the page loop had begun.
 */
#include "app/pdf/output_check.h"

#include <algorithm>
#include <optional>

#include "app/pdf/document.h"
#include "app/pdf/render.h"
#include "app/pdf/work_budget.h"

namespace ovn::pdf {
namespace {

// A device that only looks for one picture drawn within the page.
struct PictureSeen {
    // Must stay the first member: MuPDF allocates the block and passes it around as an fz_device,
    // and the casts here and in seen_image rely on both starting at the same address.
    fz_device super;
    int width;
    int height;
    fz_rect page;
    bool seen;
};

// Called by MuPDF for each image the page fills. The picture is matched by its pixel size, not its
// content, and one drawn with zero alpha does not count.
void seen_image(fz_context*, fz_device* dev, fz_image* img, fz_matrix ctm, float alpha,
                fz_color_params) {
    auto* d = reinterpret_cast<PictureSeen*>(dev);
    if (img->w != d->width || img->h != d->height || alpha <= 0.0f)
        return;
    // An image occupies the unit square, so mapping that square by ctm gives its place on the
    // page; for a rotated picture this is the bounding box.
    const fz_rect box = fz_transform_rect(fz_unit_rect, ctm);
    const fz_rect inside = fz_intersect_rect(box, d->page);
    // Visible: mostly within the page and not a speck.
    const float area = (box.x1 - box.x0) * (box.y1 - box.y0);
    // A 100 x 50 box with 5 units past the page edge shows 4750 of 5000 and passes the 0.9 limit;
    // with 15 units past it, 4250 fails.
    const float shown = fz_is_empty_rect(inside) ? 0 : (inside.x1 - inside.x0) * (inside.y1 - inside.y0);
    if (area > 0 && shown >= 0.9f * area && inside.x1 - inside.x0 >= 4 && inside.y1 - inside.y0 >= 2)
        d->seen = true;
}

bool draws_picture(const Page& page, int width, int height) {
    fz_context* ctx = page.ctx();
    auto* dev = reinterpret_cast<PictureSeen*>(
        call(ctx, [](fz_context* c) { return fz_new_device_of_size(c, sizeof(PictureSeen)); }));
    auto owned = own<DevicePtr>(ctx, &dev->super);
    // The other callbacks stay null and MuPDF passes over them, so text and paths are not drawn.
    dev->super.fill_image = seen_image;
    dev->width = width;
    dev->height = height;
    dev->page = page.bounds();
    dev->seen = false;
    // Run with the identity matrix so that the image matrices arrive in the coordinates of
    // page.bounds(), which seen_image compares them with.
    run_page(ctx, page.get(), &dev->super, fz_identity);
    call(ctx, [&](fz_context* c) { fz_close_device(c, &dev->super); });
    return dev->seen;
}

// Counts MuPDF's warnings while it lives.
class WarningCount {
public:
    // Flushing first sends any held-back repeat notice to the previous callback, so that warnings
    // from before this object are not counted. While the object lives, the previous callback gets
    // none.
    explicit WarningCount(fz_context* ctx) : ctx_(ctx) {
        fz_flush_warnings(ctx_);
        old_ = fz_warning_callback(ctx_, &old_user_);
        fz_set_warning_callback(ctx_, &WarningCount::seen, this);
    }
    // Flushes while our callback is still in place, then puts the previous one back; the context
    // must not keep a pointer to a dead counter.
    ~WarningCount() {
        fz_flush_warnings(ctx_);
        fz_set_warning_callback(ctx_, old_, old_user_);
    }
    // The context holds the address of this object, so a copy would restore the callback a second
    // time.
    WarningCount(const WarningCount&) = delete;
    WarningCount& operator=(const WarningCount&) = delete;
    // MuPDF holds back repeats of a message and reports them together on a flush, so the number is
    // complete only after one.
    int count() {
        fz_flush_warnings(ctx_);
        return n_;
    }

private:
    static void seen(void* user, const char*) { ++static_cast<WarningCount*>(user)->n_; }
    fz_context* ctx_;
    fz_warning_cb* old_ = nullptr;
    void* old_user_ = nullptr;
    int n_ = 0;
};

// Runs the page into a small rendering, decoding every picture; gives the
// errors MuPDF recovered from and the warnings it gave (a stream that no
// longer decodes is only a warning).
int render_errors(const Page& page) {
    fz_context* ctx = page.ctx();
    // Declared before the pixmap and the device, so it is destroyed after them and also receives
    // what their release may report.
    WarningCount warnings(ctx);
    const fz_rect b = page.bounds();
    const float longer = std::max(b.x1 - b.x0, b.y1 - b.y0);
    // The longer side comes to 200 pixels at most: 842 points give a zoom of about 0.2375, while
    // 400 points stay at 0.25 and give 100 pixels.
    const float zoom = longer > 0 ? std::min(0.25f, 200.0f / longer) : 0.25f;
    const fz_matrix ctm = fz_scale(zoom, zoom);
    const fz_irect box = fz_round_rect(fz_transform_rect(b, ctm));
    auto pix = own<PixmapPtr>(ctx, call(ctx, [&](fz_context* c) {
                                  fz_pixmap* p = fz_new_pixmap_with_bbox(c, fz_device_gray(c), box, nullptr, 0);
                                  fz_clear_pixmap_with_value(c, p, 255);
                                  return p;
                              }));
    fz_pixmap* target = pix.get();
    auto dev = own<DevicePtr>(ctx, call(ctx, [&](fz_context* c) {
                                  return fz_new_draw_device(c, fz_identity, target);
                              }));
    const int errors = run_page(ctx, page.get(), dev.get(), ctm);
    fz_device* d = dev.get();
    // Closed before the count is taken, so that warnings given by closing are included.
    call(ctx, [&](fz_context* c) { fz_close_device(c, d); });
    return errors + warnings.count();
}

// Looks at the trailer only and needs no password; a document that is not a PDF has no trailer and
// gives false.
bool has_encrypt(const Document& doc) {
    pdf_document* pdf = doc.pdf();
    if (!pdf)
        return false;
    fz_context* ctx = doc.ctx();
    return call(ctx, [&](fz_context* c) {
        return pdf_dict_get(c, pdf_trailer(c, pdf), PDF_NAME(Encrypt)) != nullptr;
    });
}

}  // namespace

bool pdf_is_encrypted(const std::filesystem::path& path) {
    try {
        return has_encrypt(Document::open(path));
    } catch (const PdfError&) {
        return false;
    }
}

std::string written_pdf_problem(const std::filesystem::path& path,
                                const OutputExpectation& expected) {
    const std::string name =
        expected.shown_name.empty() ? path.filename().string() : expected.shown_name;
    // Stays -1 until the page loop starts; the catch below uses it to tell a file that cannot be
    // opened from a page that cannot be shown.
    int page = -1;
    try {
        const Document doc = Document::open(path);
        if (!doc.pdf())
            return "The written file " + name + " is not a PDF document.";
        if (doc.needs_password())
            return "The written file " + name + " cannot be opened without a password.";
        if (has_encrypt(doc) && !expected.may_be_encrypted)
            return "The written file " + name +
                   " is still marked encrypted though its source was not; its pages would show "
                   "blank.";
        // Counted before the repair question: MuPDF can also repair a file after opening it, when
        // an object it needs fails to load.
        const int count = doc.page_count();
        // A file this program wrote opens without repair; one that needs it
        // was cut short or overwritten, whatever part of it can be read.
        if (doc.pdf() && call(doc.ctx(), [&](fz_context* c) { return pdf_was_repaired(c, doc.pdf()); }))
            return "The written file " + name + " is damaged: it can be read only in part.";
        if (count < 1)
            return "The written file " + name + " has no pages.";
        if (expected.pages >= 0 && count != expected.pages)
            return "The written file " + name + " has " + std::to_string(count) +
                   " page(s) instead of " + std::to_string(expected.pages) + ".";
        // Opened only when a written page shows errors, then kept for the later pages.
        std::optional<Document> source;
        for (page = 0; page < count; ++page) {
            const Page p = doc.load_page(page);
            // The page is rendered even without a source to compare with: a PdfError from
            // rendering still fails the file, while mere error counts are then ignored. Page i of
            // the output is compared with page i of the source.
            if (expected.render_every_page && render_errors(p) > 0 && !expected.source.empty()) {
                int before = 0;
                try {
                    if (!source)
                        source.emplace(Document::open(expected.source));
                    before = render_errors(source->load_page(page));
                } catch (const PdfError&) {
                    before = 1 << 30;  // the source page itself cannot be shown
                }
                // Only a source page with no errors at all makes the output fail; the two counts
                // are not compared with each other.
                if (before == 0)
                    return "Page " + std::to_string(page + 1) + " of the written file " + name +
                           " no longer shows its content as the source did.";
            }
            // These page numbers are 1-based while `page` is 0-based, hence the + 1 in the search.
            const auto& want = expected.picture_pages;
            if (expected.picture_width > 0 &&
                (want.empty() || std::find(want.begin(), want.end(), page + 1) != want.end()) &&
                !draws_picture(p, expected.picture_width, expected.picture_height))
                return "The written file " + name + " does not show the signature on page " +
                       std::to_string(page + 1) + ".";
        }
    } catch (const PdfError& e) {
        if (page >= 0)
            return "Page " + std::to_string(page + 1) + " of the written file " + name +
                   " cannot be shown: " + e.what();
        return "The written file " + name + " cannot be opened again: " + e.what();
    }
    return {};
}

}  // namespace ovn::pdf
