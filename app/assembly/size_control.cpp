#include "app/assembly/size_control.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <thread>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

#include "app/assembly/size_control_p.h"
#include "app/pdf/image_pages.h"
#include "app/pdf/image_rewrite.h"
#include "app/pdf/jpeg.h"
#include "app/pdf/ordered_workers.h"
#include "app/pdf/output_check.h"
#include "app/pdf/render.h"
#include "app/pdf/save.h"
#include "app/pdf/scan_page.h"
#include "app/pdf/text.h"

namespace ovn::assembly {

namespace fs = std::filesystem;

// An unset variable (null) counts as "1", so the mode is on by default. Surrounding white space is
// ignored, but nothing except "1" switches it on: " 1 " gives true, while "true" and "01" give
// false.
bool low_ram_mode_from(const char* value) {
    std::string v = value ? value : "1";
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    v.erase(v.begin(), std::find_if_not(v.begin(), v.end(), blank));
    // base() of the reverse iterator points just past the last non-blank character, so the erase
    // takes the trailing blanks. A text of blanks alone is already empty here, and both iterators
    // are then equal.
    v.erase(std::find_if_not(v.rbegin(), v.rend(), blank).base(), v.end());
    return v == "1";
}

// Read once, while the program's globals are initialised; changing the variable later has no
// effect on this constant.
const bool LOW_RAM_FAST_MODE = low_ram_mode_from(std::getenv("OVN_LOW_RAM_MODE"));

// The order matters: flattening takes the first profile that fits, so the better ones must come
// first. Low-memory mode leaves out the three profiles above 250 DPI.
std::vector<FlattenProfile> flatten_profiles(bool low_ram) {
    std::vector<FlattenProfile> p;
    if (!low_ram)
        p = {{300, 97}, {280, 96}, {260, 96}};
    const std::vector<FlattenProfile> low = {{250, 96}, {240, 95}, {230, 94}, {220, 93},
                                             {210, 92}, {200, 91}, {190, 90}, {180, 88},
                                             {170, 86}, {160, 84}};
    p.insert(p.end(), low.begin(), low.end());
    return p;
}

// Decimal megabytes with two places: 28'500'000 bytes gives "28.50". Infinity and NaN are shown as
// 0.00.
std::string mb(double bytes) {
    if (!std::isfinite(bytes))
        bytes = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", bytes / 1'000'000.0);
    return buf;
}

namespace detail {

// Lowers the resolution so the rendered page stays within the pixel cap. A page of 595 x 842
// points at 300 DPI would have about 8.7 million pixels; with a cap of 4'000'000 the result is
// floor(72 * sqrt(4'000'000 / 500'990)) = 203.
int page_safe_dpi(double width, double height, int dpi, long long pixel_cap) {
    const double area = width * height;
    // Written as !(area > 0) so that NaN is caught too. Without a usable area or cap there is
    // nothing to calculate from, and the requested DPI stands.
    if (!(area > 0) || !std::isfinite(area) || pixel_cap <= 0)
        return dpi;
    const double estimate = area * (dpi / 72.0) * (dpi / 72.0);
    if (estimate <= static_cast<double>(pixel_cap))
        return dpi;
    // Rounded down, since rounding up could pass the cap again. The next line keeps the result
    // between 1 and the requested DPI.
    const double fit = std::floor(72.0 * std::sqrt(static_cast<double>(pixel_cap) / area));
    return static_cast<int>(std::max(1.0, std::min<double>(dpi, fit)));
}

// The resolutions to try for one page, from `start` downwards. Steps above `start` are clamped to
// it: 200 gives 200, 190, 175, 160, 145, 130, 115, 100. A start of 96 or less gives just that one
// value, so a small request is not raised.
std::vector<int> render_retry_dpis(int start) {
    const int floor_dpi = std::min(96, start);
    std::vector<int> out;
    for (int v : {start, 235, 220, 205, 190, 175, 160, 145, 130, 115, 100}) {
        const int d = std::max(floor_dpi, std::min(start, v));
        // Clamping turns several steps into the same value; without this check a failed rendering
        // would be repeated at the same resolution.
        if (std::find(out.begin(), out.end(), d) == out.end())
            out.push_back(d);
    }
    return out;
}

namespace {

// One profile's attempts down the retry list. `scan` is the page's
// picture when the page is a scan. False with `last_error` set when every
// attempt failed.
bool render_attempts(const pdf::Page& page, pdf::ScannedPage* scan, int dpi, int quality,
                     const SizeOptions& options, pdf::ScanScratch& buffers, PageJpeg& out,
                     std::string& last_error) {
    fz_context* ctx = page.ctx();
    const fz_rect b = page.bounds();
    const float w = b.x1 - b.x0;
    const float h = b.y1 - b.y0;
    const int start = page_safe_dpi(w, h, dpi, options.max_render_pixels);
    last_error = "no rendering was tried";
    for (int d : render_retry_dpis(start)) {
        // A drawn page is always drawn from an empty store: a picture kept
        // from a finer rendering would otherwise be reused and change the
        // pixels.
        if (options.low_ram || !scan)
            fz_empty_store(ctx);
        bool done = false;
        try {
            const float zoom = static_cast<float>(d) / 72.0f;
            out.quality = d >= dpi ? quality : std::clamp(quality, 86, 94);
            std::optional<pdf::JpegSamples> samples;
            if (scan)
                samples = scan->samples(zoom);
            // A scanned page is rendered straight from its JPEG, far cheaper.
            if (samples) {
                out.jpeg = pdf::encode_jpeg(*samples, out.quality);
                out.width = samples->width;
                out.height = samples->height;
            } else {
                pdf::PixmapPtr pix = pdf::render_page(page, zoom);
                out.jpeg = pdf::pixmap_jpeg(ctx, pix.get(), out.quality);
                out.width = fz_pixmap_width(ctx, pix.get());
                out.height = fz_pixmap_height(ctx, pix.get());
            }
            out.dpi = d;
            out.page_width = w;
            out.page_height = h;
            done = true;
        } catch (const pdf::PdfError& e) {
            last_error = e.what();
        } catch (const std::bad_alloc&) {
            last_error = "out of memory";
            // The kept buffers go before a smaller try.
            if (scan)
                scan->drop_buffers();
            else
                buffers = pdf::ScanScratch{};
        }
        if (options.low_ram)
            fz_empty_store(ctx);
        if (done)
            return true;
    }
    return false;
}

}  // namespace

PageJpegs render_page_jpegs(const pdf::Page& page, const std::vector<FlattenProfile>& profiles,
                            const SizeOptions& options, pdf::ScanScratch& scratch) {
    if (options.low_ram)
        fz_empty_store(page.ctx());
    std::optional<pdf::ScannedPage> scan = [&]() -> std::optional<pdf::ScannedPage> {
        try {
            return pdf::ScannedPage::find(page, scratch);
        } catch (const pdf::PdfError&) {
            return std::nullopt;  // drawn instead
        } catch (const std::bad_alloc&) {
            scratch = pdf::ScanScratch{};
            return std::nullopt;
        }
    }();
    PageJpegs out;
    out.jpegs.reserve(profiles.size());
    for (const FlattenProfile& p : profiles) {
        PageJpeg j;
        std::string error;
        if (!render_attempts(page, scan ? &*scan : nullptr, p.dpi, p.quality, options, scratch, j,
                             error)) {
            j = PageJpeg{};
            j.error = error;
        }
        out.jpegs.push_back(std::move(j));
    }
    return out;
}

PageJpeg render_page_jpeg_memory_safe(const pdf::Page& page, int dpi, int quality,
                                      const SizeOptions& options, pdf::ScanScratch* scratch) {
    pdf::ScanScratch own_scratch;
    PageJpegs r = render_page_jpegs(page, {{dpi, quality}}, options, scratch ? *scratch : own_scratch);
    if (!r.jpegs[0].error.empty())
        throw std::runtime_error("Page image encoding failed after low-memory retries: " +
                                 r.jpegs[0].error);
    return std::move(r.jpegs[0]);
}

namespace {

// Searches a resource dictionary for an image, going into form XObjects through their own
// resources. It looks at what is listed, not at what the page draws. The depth limit ends the
// search when forms refer to each other in a circle; anything nested deeper counts as no image.
// Call it inside pdf::call, as MuPDF may raise an error here.
bool has_image(fz_context* ctx, pdf_obj* resources, int depth) {
    if (depth > 8)
        return false;
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int n = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n; ++i) {
        pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
        pdf_obj* subtype = pdf_dict_get(ctx, x, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image)))
            return true;
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)) &&
            has_image(ctx, pdf_dict_get(ctx, x, PDF_NAME(Resources)), depth + 1))
            return true;
    }
    return false;
}

// True for an empty string as well, which is what a page without text yields.
bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

std::pair<bool, std::string> validate_image_only_pdf(const fs::path& path, int expected_pages) {
    return validate_image_only_pdf(path, expected_pages, {});
}

namespace {

std::pair<bool, std::string> check_image_only(const fs::path& path, int expected_pages,
                                              const std::vector<int>& kept) {
    try {
        pdf::Document doc = pdf::Document::open(path);
        const int n = doc.page_count();
        if (n < 1)
            return {false, "Flattened PDF has no pages."};
        if (n != expected_pages)
            return {false, "Page count changed during flattening (" + std::to_string(n) +
                               " != " + std::to_string(expected_pages) + ")."};
        int with_text = 0, without_image = 0;
        for (int k = 1; k <= n; ++k) {
            if (std::binary_search(kept.begin(), kept.end(), k - 1))
                continue;
            pdf::Page page = doc.load_page(k - 1);
            if (!with_text && !blank(page.text().plain_text()))
                with_text = k;
            if (!without_image) {
                pdf_page* p = page.pdf();
                const bool image = p && pdf::call(doc.ctx(), [&](fz_context* c) {
                    return has_image(
                        c, pdf_dict_get_inheritable(c, p->obj, PDF_NAME(Resources)), 0);
                });
                if (!image)
                    without_image = k;
            }
            // Reading the text loads the page's picture; none is kept.
            fz_empty_store(doc.ctx());
            if (with_text)
                break;
        }
        if (with_text)
            return {false, "Page " + std::to_string(with_text) +
                               " still contains selectable text after flattening."};
        if (without_image)
            return {false, "Page " + std::to_string(without_image) +
                               " does not contain a rendered page image."};
        return {true, ""};
    } catch (const std::exception& e) {
        return {false, std::string("Flattened PDF verification failed: ") + e.what()};
    }
}

}  // namespace

std::pair<bool, std::string> validate_image_only_pdf(const fs::path& path, int expected_pages,
                                                     const std::vector<int>& kept) {
    // On a thread of its own with a store of its own, emptied page by
    // page: the file's pictures are not kept, and no other thread's
    // objects are touched.
    std::pair<bool, std::string> result;
    try {
        std::thread checker([&] {
            try {
                pdf::use_private_context(size_t{16} << 20);
            } catch (const std::exception& e) {
                result = {false, std::string("Flattened PDF verification failed: ") + e.what()};
                return;
            }
            result = check_image_only(path, expected_pages, kept);
        });
        checker.join();
    } catch (const std::system_error& e) {
        return {false, std::string("Flattened PDF verification failed: ") + e.what()};
    }
    return result;
}

// Picks the rungs to try from how far the file is over the target: three neighbouring rungs, then
// the ladder's last one as a final resort. 42'000'000 bytes against 28'000'000 is a ratio of 1.5,
// which starts at "hq200". A target of zero or less counts as an infinite ratio and starts at
// "hq150".
std::vector<CompressionRung> compression_stages(long long incoming, long long target) {
    const double ratio = target > 0 ? static_cast<double>(incoming) / static_cast<double>(target)
                                    : std::numeric_limits<double>::infinity();
    std::string_view first = ratio <= 1.20   ? "hq240"
                             : ratio <= 1.45 ? "hq220"
                             : ratio <= 1.80 ? "hq200"
                             : ratio <= 2.30 ? "hq180"
                             : ratio <= 3.00 ? "hq160"
                                             : "hq150";
    // Neither the search nor the slice below checks for the end of the ladder. Each tag named
    // above must therefore exist in COMPRESSION_LADDER and have at least two rungs after it; keep
    // this in mind when editing either.
    size_t i = 0;
    while (COMPRESSION_LADDER[i].tag != first)
        ++i;
    std::vector<CompressionRung> out(COMPRESSION_LADDER.begin() + static_cast<long>(i),
                                     COMPRESSION_LADDER.begin() + static_cast<long>(i) + 3);
    out.push_back(COMPRESSION_LADDER.back());
    return out;
}

}  // namespace detail

namespace {

// Removes a file when it goes out of scope, unless it was handed over.
class WorkingFile {
public:
    // Takes charge of a name and creates nothing, so it can be made before the file is written. A
    // half-written file is then removed as well if writing throws.
    explicit WorkingFile(fs::path path) : path_(std::move(path)) {}
    // A copy would delete the same file a second time, possibly while the other owner still needs
    // it.
    WorkingFile(const WorkingFile&) = delete;
    WorkingFile& operator=(const WorkingFile&) = delete;
    ~WorkingFile() { remove(); }
    const fs::path& path() const { return path_; }
    // Runs from the destructor, so a failure is ignored rather than thrown. A file that does not
    // exist is no error, and calling this twice does no harm.
    void remove() noexcept {
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove(path_, ec);
        }
    }
    // The file was renamed onto its final name: nothing left to remove.
    void release() noexcept { path_.clear(); }

private:
    fs::path path_;
};

// A fresh folder beside the output, removed with everything in it.
class WorkingFolder {
public:
    // create_directory returns false when the name is already taken, and another random name is
    // tried, up to 100 times. An existing folder is therefore not adopted, which matters because
    // the destructor deletes the whole content.
    explicit WorkingFolder(const fs::path& parent) {
        std::random_device rd;
        std::mt19937_64 gen(rd());
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            // The mask keeps 32 bits, hence eight hex digits: 13 + 8 characters and the terminator
            // fit into the 32-byte buffer.
            std::snprintf(name, sizeof name, ".ovn_flatten_%08llx",
                          static_cast<unsigned long long>(gen() & 0xffffffffULL));
            const fs::path p = parent / name;
            if (fs::create_directory(p)) {  // throws when the folder cannot be written
                path_ = p;
                return;
            }
        }
        throw std::runtime_error("Cannot create a working folder in " + parent.string());
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Zero or a negative number in the options means as many workers as the hardware suggests.
int worker_count(const SizeOptions& options) {
    return options.workers > 0 ? options.workers : pdf::hardware_workers();
}

long long memory_budget(const SizeOptions& options) {
    return options.low_ram ? detail::LOW_RAM_MEMORY_BUDGET : detail::MEMORY_BUDGET;
}

// The callback is optional. It is called from the thread that runs the flattening or compression,
// not from a worker.
void report(const SizeOptions& options, const CandidateReport& r) {
    if (options.on_candidate)
        options.on_candidate(r);
}

// One profile of the flattening ladder as it is built. Its pages' JPEGs
// go to a spill file as they come, so a candidate that was given up part
// way can be taken up again where it stopped.
struct Rung {
    struct Page {
        std::streamoff offset = 0;
        int length = 0;
        int width = 0;
        int height = 0;
        float page_width = 0;
        float page_height = 0;
        int number = 0;  // of the page in the document, from 0
        bool scanned = false;
        std::string error;  // the page could not be rendered and is carried over as it is
    };
    FlattenProfile profile;
    std::string tag;
    fs::path spill_path;
    std::unique_ptr<WorkingFile> spill_file;
    std::ofstream spill;
    std::vector<Page> pages;  // in the order they were rendered
    long long bytes = 0;  // JPEG bytes so far: less than the file will weigh
    long long scanned_bytes = 0;  // of that, of scanned pages
    int scanned_done = 0;
    long long scanned_weight = 0;  // their pictures' JPEG bytes in the source
    // The lowest resolution and quality of any page so far. Both start at the largest int so that
    // the first page's values replace them.
    int dpi = std::numeric_limits<int>::max();
    int quality = std::numeric_limits<int>::max();
    // Once saved:
    bool complete = false;
    // A rung can be complete without being verified. Its file is then gone, and it is neither
    // chosen nor tried again.
    bool verified = false;
    std::unique_ptr<WorkingFile> file;
    long long size = 0;

    int done() const { return static_cast<int>(pages.size()); }
    // Indexes into `pages` in the document's order.
    std::vector<size_t> in_document_order() const {
        std::vector<size_t> idx(pages.size());
        for (size_t i = 0; i < idx.size(); ++i)
            idx[i] = i;
        std::sort(idx.begin(), idx.end(),
                  [&](size_t a, size_t b) { return pages[a].number < pages[b].number; });
        return idx;
    }
    std::vector<int> kept() const {
        std::vector<int> k;
        for (const Page& p : pages)
            if (!p.error.empty())
                k.push_back(p.number);
        std::sort(k.begin(), k.end());
        return k;
    }
};

// The JPEGs of one page for the rungs that were running when it started.
struct PageResult {
    std::vector<int> which;  // indexes into the pass's rungs
    std::vector<detail::PageJpeg> jpegs;
};

class Ladder {
public:
    // Pages are rendered in `order` (every page once): the scanned ones
    // first, which decide most of what is given up, then the drawn ones,
    // whose renderings share nothing from profile to profile and so are
    // left to the profiles still running. The result does not depend on
    // the order; only the work does.
    Ladder(const pdf::Document& source, const fs::path& source_path, const fs::path& work,
           int pages, const std::vector<fz_rect>& bounds, const SizeOptions& options,
           long long target, std::vector<int> order, std::vector<long long> scan_weight)
        : source_(source), source_path_(source_path), work_(work), pages_(pages),
          bounds_(bounds), options_(options), target_(target), order_(std::move(order)),
          scan_weight_(std::move(scan_weight)) {
        for (long long w : scan_weight_) {
            scanned_total_ += w > 0 ? 1 : 0;
            scan_weight_total_ += w;
        }
    }

    // Every rung from the first page on, page after page, each page
    // decoded once for all of them, as far as the fitting policy below
    // lets each go.
    void first_pass(std::vector<Rung>& rungs) {
        std::vector<Rung*> active;
        for (Rung& r : rungs)
            active.push_back(&r);
        render_pages(active, [&](std::vector<char>& live) { fitting_policy(active, nullptr, 0, live); });
    }

    // Renders the rung's remaining pages until it is complete or its JPEG
    // bytes exceed `give_up_above` (then it cannot end at or below that
    // many bytes). A complete rung is saved as a candidate and verified.
    // The `companions` (incomplete rungs the ladder may ask for next) are
    // rendered in the same pass, each page decoded once for all: while
    // looking for the first that fits, as far as the fitting policy lets
    // them; while looking for the smallest, each until it outweighs
    // `give_up_above` too.
    void advance(Rung& rung, long long give_up_above, const std::vector<Rung*>& companions,
                 bool fitting) {
        const auto over = [&](const Rung& r) {
            return give_up_above >= 0 && r.bytes > give_up_above;
        };
        if (!rung.complete) {
            if (rung.done() < pages_ && !over(rung)) {
                std::vector<Rung*> active = {&rung};
                for (Rung* c : companions)
                    if (c != &rung && !c->complete && c->done() < pages_ && !over(*c))
                        active.push_back(c);
                render_pages(active, [&](std::vector<char>& live) {
                    if (fitting)
                        fitting_policy(active, &rung, give_up_above, live);
                    for (size_t k = 0; k < active.size(); ++k)
                        if (over(*active[k]) || (!fitting && active[k]->done() == pages_))
                            live[k] = 0;
                    if (active[0]->done() < pages_ && !over(*active[0]))
                        live[0] = 1;
                });
            }
            if (rung.done() < pages_ || over(rung)) {
                report(options_, {rung.tag, rung.bytes, false, true});
                return;
            }
            save(rung);
        }
        report(options_, {rung.tag, rung.size, rung.verified, false});
    }

private:
    // Which of the running rungs of `active` (in ladder order) go on. A
    // rung stops once it is clear it will not be the answer: its pages
    // outweigh the target, or a rung before it looks sure to fit, or (when
    // none looks like fitting) it outweighs what the smallest looks like
    // ending at. The looks are projections of the pages done onto the
    // whole file, with a margin that narrows as pages come; they only
    // decide where work stops, never the result: a rung stopped too early
    // is taken up again by advance. `required` (when given) goes on while
    // it is at or below `bound`.
    void fitting_policy(const std::vector<Rung*>& active, const Rung* required, long long bound,
                        std::vector<char>& live) const {
        const double target = static_cast<double>(target_);
        const auto share = [&](size_t k) {
            return static_cast<double>(active[k]->done()) / pages_;
        };
        // Stopping a rung that proves needed later costs it a second decode
        // of its remaining pages; letting one run on too far costs the
        // encoding of pages nobody needs. A rung wrongly given up for one
        // that looked sure to fit starts again from far back, one wrongly
        // given up for the smallest only from where it stopped: the first
        // margin is the wider.
        const auto margin = [&](size_t k) { return 0.05 + 0.25 * (1 - share(k)); };
        const auto smallest_margin = [&](size_t k) { return 0.02 + 0.08 * (1 - share(k)); };
        // Pages still to come weigh what those of their kind did so far
        // (a kind none of which was rendered yet: what the others did).
        const auto projected = [&](size_t k) {
            const Rung& r = *active[k];
            if (r.done() == 0)
                return std::numeric_limits<double>::infinity();
            const int drawn_done = r.done() - r.scanned_done;
            const int drawn_total = pages_ - scanned_total_;
            const double mean = static_cast<double>(r.bytes) / r.done();
            // Scans still to come: in proportion to their pictures' bytes.
            const double scans_to_come =
                r.scanned_weight > 0
                    ? static_cast<double>(r.scanned_bytes) / static_cast<double>(r.scanned_weight) *
                          static_cast<double>(scan_weight_total_ - r.scanned_weight)
                    : mean * (scanned_total_ - r.scanned_done);
            const double drawn_mean =
                drawn_done ? static_cast<double>(r.bytes - r.scanned_bytes) / drawn_done : mean;
            return static_cast<double>(r.bytes) + scans_to_come + drawn_mean * (drawn_total - drawn_done);
        };
        size_t sure = active.size(), likely = active.size();
        double smallest = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < active.size(); ++k) {
            if (!live[k])
                continue;
            const double p = projected(k);
            if (sure == active.size() && p <= target * (1 - margin(k)))
                sure = k;
            if (likely == active.size() && p <= target)
                likely = k;
            smallest = std::min(smallest, p);
        }
        for (size_t k = 0; k < active.size(); ++k) {
            if (!live[k])
                continue;
            const Rung& r = *active[k];
            const double bytes = static_cast<double>(r.bytes);
            bool keep;
            if (&r == required)
                keep = bound < 0 || r.bytes <= bound;
            else if (sure < active.size())
                keep = k <= sure && bytes <= target;
            else if (likely < active.size())
                keep = k <= likely + 1 && bytes <= target;
            else
                keep = bytes <= target || bytes <= smallest * (1 + smallest_margin(k));
            if (!keep || r.done() == pages_)
                live[k] = 0;
        }
    }

    // Renders pages for the rungs of `active`, each from where it stands,
    // as jobs spread over the workers: each page is looked at and decoded
    // once for all the rungs that have reached it and still run when its
    // job starts. After each page, `decide(live)` clears the flags of the
    // rungs that go no further; the pass ends when none is left.
    void render_pages(const std::vector<Rung*>& active,
                      const std::function<void(std::vector<char>&)>& decide) {
        const size_t n = active.size();
        int from = pages_;
        std::vector<int> start(n);
        for (size_t k = 0; k < n; ++k) {
            start[k] = active[k]->done();
            from = std::min(from, start[k]);
        }
        std::vector<char> live(n, 1);
        // What the jobs see: a rung stopped after a job began is dropped from
        // its result.
        auto running = std::make_unique<std::atomic<bool>[]>(n);
        for (size_t k = 0; k < n; ++k)
            running[k] = true;
        for (Rung* r : active) {
            if (!r->spill_file) {
                r->spill_path = work_ / (r->tag + ".jpegs");
                r->spill_file = std::make_unique<WorkingFile>(r->spill_path);
            }
            r->spill.open(r->spill_path, std::ios::binary | std::ios::app);
            if (!r->spill)
                throw std::runtime_error("Cannot write " + r->spill_path.string());
        }
        const SizeOptions& options = options_;
        const fs::path& source_path = source_path_;
        const int workers = workers_for(active, pages_ - from);
        const size_t store_bytes =
            options.low_ram ? size_t{32} << 20
                            : std::max(size_t{32} << 20, (size_t{256} << 20) / static_cast<size_t>(workers));
        std::function<std::function<PageResult(int)>()> make_job =
            [&]() -> std::function<PageResult(int)> {
            // Each worker reads its own copy with a store of its own, so
            // emptying it never touches what another worker is drawing.
            pdf::use_private_context(store_bytes);
            auto doc = std::make_shared<pdf::Document>(pdf::Document::open(source_path));
            auto scratch = std::make_shared<pdf::ScanScratch>();
            return [doc, scratch, from, n, &active, &running, &start, &options, this](int i) {
                PageResult res;
                std::vector<FlattenProfile> profiles;
                for (size_t k = 0; k < n; ++k) {
                    if (start[k] <= from + i && running[k].load()) {
                        res.which.push_back(static_cast<int>(k));
                        profiles.push_back(active[k]->profile);
                    }
                }
                if (profiles.empty())
                    return res;
                try {
                    res.jpegs = detail::render_page_jpegs(
                                    doc->load_page(order_[static_cast<size_t>(from + i)]),
                                    profiles, options, *scratch)
                                    .jpegs;
                } catch (const pdf::PdfError& e) {
                    // The page itself cannot be read.
                    res.jpegs.assign(profiles.size(), detail::PageJpeg{});
                    for (detail::PageJpeg& j : res.jpegs)
                        j.error = e.what();
                }
                if (options.low_ram)
                    fz_empty_store(doc->ctx());
                return res;
            };
        };
        pdf::run_jobs_in_order<PageResult>(
            pages_ - from, workers, make_job,
            [&](int i, PageResult& res) {
                const int page = from + i;
                for (size_t j = 0; j < res.which.size(); ++j) {
                    const size_t k = static_cast<size_t>(res.which[j]);
                    if (live[k] && active[k]->done() == page)
                        append(*active[k], res.jpegs[j], order_[static_cast<size_t>(page)]);
                }
                decide(live);
                bool any = false;
                for (size_t k = 0; k < n; ++k) {
                    if (!live[k])
                        running[k] = false;
                    any = any || live[k];
                }
                return any;
            },
            true);
        for (Rung* r : active) {
            r->spill.close();
            if (r->spill.fail())
                throw std::runtime_error("Cannot write " + r->spill_path.string());
        }
#if defined(__GLIBC__)
        // The workers' buffers are freed but kept by the allocator, one
        // heap per thread; the candidate saved next needs that memory.
        malloc_trim(0);
#endif
    }

    void append(Rung& rung, const detail::PageJpeg& page, int number) {
        Rung::Page p;
        p.offset = static_cast<std::streamoff>(rung.bytes);
        p.number = number;
        p.scanned = scan_weight_[static_cast<size_t>(number)] > 0;
        if (p.scanned) {
            ++rung.scanned_done;
            rung.scanned_weight += scan_weight_[static_cast<size_t>(number)];
        }
        if (!page.error.empty()) {
            p.error = page.error;
            rung.pages.push_back(p);
            return;
        }
        p.length = static_cast<int>(page.jpeg.size());
        p.width = page.width;
        p.height = page.height;
        p.page_width = page.page_width;
        p.page_height = page.page_height;
        rung.spill.write(page.jpeg.data(), static_cast<std::streamsize>(page.jpeg.size()));
        if (!rung.spill)
            throw std::runtime_error("Cannot write " + rung.spill_path.string());
        rung.pages.push_back(p);
        rung.bytes += p.length;
        if (p.scanned)
            rung.scanned_bytes += p.length;
        rung.dpi = std::min(rung.dpi, page.dpi);
        rung.quality = std::min(rung.quality, page.quality);
    }

    int workers_for(const std::vector<Rung*>& active, int jobs) const {
        long long largest = 0;
        for (const Rung* r : active) {
            for (const fz_rect& b : bounds_) {
                const double w = b.x1 - b.x0, h = b.y1 - b.y0;
                const int d =
                    detail::page_safe_dpi(w, h, r->profile.dpi, options_.max_render_pixels);
                // The page's pixels, the decoded picture they are reduced
                // from (a scan's is up to a third larger), the JPEGs of
                // the page and those waiting to be taken, the worker's
                // store: about nine bytes a pixel, as measured.
                largest = std::max(largest,
                                   static_cast<long long>(w * h * (d / 72.0) * (d / 72.0)) * 9);
            }
        }
        return pdf::workers_within_budget(std::min(worker_count(options_), std::max(1, jobs)),
                                          largest, memory_budget(options_));
    }

    void save(Rung& rung) {
        fz_context* ctx = source_.ctx();
        auto out = pdf::own<pdf::PdfDocumentPtr>(
            ctx, pdf::call(ctx, [](fz_context* c) { return pdf_create_document(c); }));
        const std::vector<int> kept = rung.kept();
        {
            std::ifstream in(rung.spill_path, std::ios::binary);
            std::string jpeg;
            pdf::GraftMapPtr map;
            for (size_t i : rung.in_document_order()) {
                const Rung::Page& p = rung.pages[i];
                if (!p.error.empty()) {
                    // Carried over as the source has it.
                    pdf_document* src = source_.pdf();
                    if (!src)
                        throw std::runtime_error(p.error);
                    pdf_document* dst = out.get();
                    if (!map)
                        map = pdf::own<pdf::GraftMapPtr>(
                            ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_graft_map(c, dst); }));
                    pdf_graft_map* m = map.get();
                    const int number = p.number;
                    pdf::call(ctx, [&](fz_context* c) { pdf_graft_mapped_page(c, m, -1, src, number); });
                    continue;
                }
                jpeg.resize(static_cast<size_t>(p.length));
                in.seekg(p.offset);
                in.read(jpeg.data(), p.length);
                if (!in)
                    throw std::runtime_error("Cannot read " + rung.spill_path.string());
                pdf::append_picture_page(ctx, out.get(), {jpeg, p.width, p.height, 3},
                                         p.page_width, p.page_height);
            }
        }
        rung.spill_file.reset();  // removes the spill
        const fs::path file = work_ / (rung.tag + ".pdf");
        rung.file = std::make_unique<WorkingFile>(file);
        pdf::SaveOptions o;
        o.garbage = 4;
        // Cleaning rewrites every page's content, which a carried-over
        // page cannot stand.
        o.clean = kept.empty();
        o.deflate = true;
        o.deflate_images = true;
        pdf::save_pdf(ctx, out.get(), file, o);
        out.reset();
        rung.complete = true;
        rung.size = static_cast<long long>(fs::file_size(file));
        rung.verified = static_cast<int>(kept.size()) < pages_ &&
                        detail::validate_image_only_pdf(file, pages_, kept).first;
        if (!rung.verified)
            rung.file.reset();
    }

    const pdf::Document& source_;
    const fs::path& source_path_;
    fs::path work_;
    int pages_;
    const std::vector<fz_rect>& bounds_;
    const SizeOptions& options_;
    long long target_;
    std::vector<int> order_;
    std::vector<long long> scan_weight_;  // 0: a drawn page
    int scanned_total_ = 0;
    long long scan_weight_total_ = 0;
};

// For each page that is a scan (ScannedPage), its picture's JPEG bytes;
// 0 for the others. Looked at by the workers, each with its own store: the
// look loads the page's resources.
std::vector<long long> scanned_pages(const fs::path& source_path, int pages,
                                     const SizeOptions& options) {
    std::vector<long long> out(static_cast<size_t>(pages), 0);
    std::function<std::function<long long(int)>()> make_job = [&]() -> std::function<long long(int)> {
        pdf::use_private_context(size_t{32} << 20);
        auto doc = std::make_shared<pdf::Document>(pdf::Document::open(source_path));
        auto scratch = std::make_shared<pdf::ScanScratch>();
        return [doc, scratch](int i) -> long long {
            long long scanned = 0;
            try {
                if (const auto scan = pdf::ScannedPage::find(doc->load_page(i), *scratch))
                    scanned = std::max<long long>(1, static_cast<long long>(scan->jpeg_bytes()));
            } catch (const pdf::PdfError&) {
                // Drawn, or not at all: the rendering will tell.
            } catch (const std::bad_alloc&) {
            }
            fz_empty_store(doc->ctx());
            return scanned;
        };
    };
    pdf::run_jobs_in_order<long long>(
        pages, std::min(worker_count(options), pages), make_job,
        [&](int i, long long& r) {
            out[static_cast<size_t>(i)] = r;
            return true;
        },
        true);
    return out;
}

// Names the rung's spill and PDF in the working folder, for example "flat_250_96". No two profiles
// may share both numbers, or their files would collide.
std::string flat_tag(FlattenProfile p) {
    return "flat_" + std::to_string(p.dpi) + "_" + std::to_string(p.quality);
}

// What the operator is told about pages carried over unrendered.
std::string kept_pages_note(const Rung& rung, const fs::path& output_path) {
    std::string note;
    for (size_t i : rung.in_document_order()) {
        if (rung.pages[i].error.empty())
            continue;
        note += " Page " + std::to_string(rung.pages[i].number + 1) + " of " +
                output_path.filename().string() +
                " could not be rendered and was kept as it is: " + rung.pages[i].error;
        if (note.back() != '.')
            note += '.';
    }
    return note;
}

}  // namespace

SizeResult flatten_pdf_to_image_pdf(const fs::path& source_path, const fs::path& output_path,
                                    long long target_bytes, const SizeOptions& options) {
    SizeResult r;
    std::error_code ec;
    if (!fs::is_regular_file(source_path, ec)) {
        r.stage = "missing";
        r.message = "Generated source PDF was not found.";
        return r;
    }
    try {
        fs::path out_dir = output_path.parent_path();
        if (out_dir.empty())
            out_dir = ".";
        fs::create_directories(out_dir);
        WorkingFolder work(out_dir);
        fs::path publish_path = output_path;
        publish_path += ".flattening.tmp";

        auto source = std::make_unique<pdf::Document>(pdf::Document::open(source_path));
        const int pages = source->page_count();
        if (pages == 0) {
            r.stage = "empty";
            r.message = "Generated source PDF has no pages.";
            return r;
        }
        std::vector<fz_rect> bounds;
        bounds.reserve(static_cast<size_t>(pages));
        for (int i = 0; i < pages; ++i)
            bounds.push_back(source->load_page(i).bounds());

        // The ladder as the Part has it: the first verified candidate at or
        // below the target is the result, else the smallest. A profile is
        // given up as soon as its pages alone weigh more than the target,
        // since it cannot fit; only when none fits are the given-up ones
        // taken up again, smallest profile first, each until it weighs more
        // than the smallest candidate found, to find the smallest one
        // exactly. Most of the rendering is done before, by one pass that
        // decodes each page once for every profile that may be needed.
        std::vector<Rung> rungs;
        for (const FlattenProfile& profile : flatten_profiles(options.low_ram)) {
            Rung rung;
            rung.profile = profile;
            rung.tag = flat_tag(profile);
            rungs.push_back(std::move(rung));
        }
        std::vector<long long> scanned = scanned_pages(source_path, pages, options);
        // A few drawn pages first, spread over them, so that what the rest
        // of them weigh is known; then the scans, heaviest first, which
        // make the profiles that cannot be the answer outweigh their bounds
        // in the fewest pixels; then the other drawn pages.
        std::vector<int> drawn;
        for (int i = 0; i < pages; ++i)
            if (!scanned[static_cast<size_t>(i)])
                drawn.push_back(i);
        std::vector<int> order;
        std::vector<char> placed(static_cast<size_t>(pages), 0);
        const size_t samples = std::min<size_t>(3, drawn.size());
        for (size_t k = 0; k < samples; ++k) {
            const int i = drawn[(2 * k + 1) * drawn.size() / (2 * samples)];
            order.push_back(i);
            placed[static_cast<size_t>(i)] = 1;
        }
        std::vector<int> scans;
        for (int i = 0; i < pages; ++i)
            if (scanned[static_cast<size_t>(i)] > 0)
                scans.push_back(i);
        std::stable_sort(scans.begin(), scans.end(), [&](int a, int b) {
            return scanned[static_cast<size_t>(a)] > scanned[static_cast<size_t>(b)];
        });
        order.insert(order.end(), scans.begin(), scans.end());
        for (int i : drawn)
            if (!placed[static_cast<size_t>(i)])
                order.push_back(i);
        Ladder ladder(*source, source_path, work.path(), pages, bounds, options, target_bytes,
                      std::move(order), std::move(scanned));
        ladder.first_pass(rungs);
        Rung* fit = nullptr;
        for (size_t i = 0; i < rungs.size(); ++i) {
            std::vector<Rung*> later;
            for (size_t j = i + 1; j < rungs.size(); ++j)
                later.push_back(&rungs[j]);
            Rung& rung = rungs[i];
            ladder.advance(rung, target_bytes, later, true);
            if (rung.complete && rung.verified && rung.size <= target_bytes) {
                fit = &rung;
                break;
            }
        }
        Rung* best = nullptr;
        const auto better = [&](const Rung& c) {
            // Ties go to the profile tried first, as in the plain ladder.
            return c.complete && c.verified &&
                   (!best || c.size < best->size || (c.size == best->size && &c < best));
        };
        if (!fit) {
            for (Rung& c : rungs)
                if (better(c))
                    best = &c;
            for (auto it = rungs.rbegin(); it != rungs.rend(); ++it) {
                if (it->complete)
                    continue;
                std::vector<Rung*> rest;
                for (auto jt = std::next(it); jt != rungs.rend(); ++jt)
                    rest.push_back(&*jt);
                ladder.advance(*it, best ? best->size : -1, rest, false);
                if (better(*it))
                    best = &*it;
            }
        }
        source.reset();
        if (!fit && !best) {
            r.stage = "flatten_failed";
            r.message = "Could not create a verified image-flattened final PDF.";
            return r;
        }
        if (!fit) {
            r.stage = "flatten_over_target";
            r.size = best->size;
            r.dpi = best->dpi;
            r.quality = best->quality;
            r.message = "Best image-flattened PDF is " + mb(static_cast<double>(best->size)) +
                        " MB. It cannot be kept below 28 MB without going below the configured "
                        "quality floor.";
            return r;
        }
        WorkingFile publish(publish_path);
        fs::remove(publish_path);
        fs::copy_file(fit->file->path(), publish_path);
        const auto [ok, message] = detail::validate_image_only_pdf(publish_path, pages, fit->kept());
        if (!ok) {
            r.stage = "final_verify_failed";
            r.message = message;
            return r;
        }
        fs::rename(publish_path, output_path);
        publish.release();
        r.ok = true;
        r.stage = "image_flattened";
        r.size = static_cast<long long>(fs::file_size(output_path));
        r.dpi = fit->dpi;
        r.quality = fit->quality;
        r.pages = pages;
        r.message = "Image-flattened at " + std::to_string(fit->dpi) + " DPI / JPEG " +
                    std::to_string(fit->quality) + "; " + mb(static_cast<double>(r.size)) +
                    " MB." + kept_pages_note(*fit, output_path);
        return r;
    } catch (const std::exception& e) {
        r = SizeResult{};
        r.stage = "flatten_exception";
        r.message = std::string("Image flattening failed: ") + e.what();
        return r;
    }
}

namespace {

// The flattening's save settings with fonts deflated as well, since these files keep their own
// fonts.
pdf::SaveOptions compression_save_options() {
    pdf::SaveOptions o;
    o.garbage = 4;
    o.clean = true;
    o.deflate = true;
    o.deflate_images = true;
    o.deflate_fonts = true;
    return o;
}

// Throws for a file that is not a PDF or needs a password; compress_pdf_to_target turns that into
// the "error" stage.
pdf::Document open_for_compression(const fs::path& path) {
    pdf::Document doc = pdf::Document::open(path);
    if (!doc.pdf())
        throw pdf::PdfError("The file is not a PDF document");
    if (doc.needs_password())
        throw pdf::PdfError("The PDF is password protected");
    return doc;
}

// What every candidate of `path` must be: the same pages, encrypted only
// when the incoming file is, each page shown as well as before.
pdf::OutputExpectation expected_output_of(const fs::path& path) {
    pdf::OutputExpectation e;
    e.pages = open_for_compression(path).page_count();
    e.may_be_encrypted = pdf::pdf_is_encrypted(path);
    e.source = path;
    e.shown_name = path.filename().string();
    return e;
}

// Owns its working file, so replacing or dropping a candidate also deletes the file.
struct CompressCandidate {
    std::unique_ptr<WorkingFile> file;  // none: the incoming file itself
    long long size = 0;
    std::string tag;
};

}  // namespace

SizeResult compress_pdf_to_target(const fs::path& path, long long target_bytes,
                                  const SizeOptions& options) {
    SizeResult r;
    r.changed = false;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        r.stage = "missing";
        r.message = "Output PDF was not found.";
        return r;
    }
    long long incoming = 0;
    try {
        incoming = static_cast<long long>(fs::file_size(path));
        if (incoming <= target_bytes) {
            r.ok = true;
            r.size = incoming;
            r.stage = "already_under_target";
            r.message = "PDF size " + mb(static_cast<double>(incoming)) + " MB - no compression needed.";
            return r;
        }
        const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
        const std::string name = path.filename().string();
        const auto working = [&](std::string_view tag) {
            return dir / ("." + name + "." + std::string(tag) + ".tmp.pdf");
        };
        const auto fitted = [&](CompressCandidate& c, std::string message) {
            fs::rename(c.file->path(), path);
            c.file->release();
            r.ok = true;
            r.changed = true;
            r.size = c.size;
            r.stage = c.tag;
            r.message = std::move(message);
            return r;
        };

        CompressCandidate best;
        best.size = incoming;
        best.tag = "original";
        // Every save draws a new file identifier a few bytes longer or
        // shorter; a candidate that is smaller only by that much is the
        // same file and must not count as compression.
        constexpr long long SAVE_NOISE_BYTES = 64;
        // A candidate is read back before it may replace the file.
        const pdf::OutputExpectation expected = expected_output_of(path);
        const auto consider = [&](CompressCandidate&& c) -> CompressCandidate& {
            if (c.size < best.size &&
                (best.size - c.size > SAVE_NOISE_BYTES || c.size <= target_bytes) &&
                pdf::written_pdf_problem(c.file->path(), expected).empty())
                best = std::move(c);
            return best;
        };

        if (incoming <= LOSSLESS_PASS_MAX_BYTES) {
            CompressCandidate c;
            c.tag = "lossless";
            c.file = std::make_unique<WorkingFile>(working(c.tag));
            {
                pdf::Document doc = open_for_compression(path);
                pdf::save_pdf(doc.ctx(), doc.pdf(), c.file->path(), compression_save_options());
            }
            c.size = static_cast<long long>(fs::file_size(c.file->path()));
            report(options, {c.tag, c.size});
            const bool fits = c.size <= target_bytes;
            CompressCandidate& kept = consider(std::move(c));
            if (fits && kept.tag == "lossless")
                return fitted(kept, "Compressed losslessly to " + mb(static_cast<double>(kept.size)) +
                                        " MB.");
        }

        // Every rung starts again from the incoming file, so where its
        // images are drawn is read once.
        std::map<int, pdf::ImageResolution> resolutions;
        {
            pdf::Document doc = open_for_compression(path);
            resolutions = pdf::image_resolutions(doc);
        }
        pdf::RewriteWork work;
        work.max_workers = worker_count(options);
        work.memory_budget = memory_budget(options);
        work.empty_store = options.low_ram;
        for (const CompressionRung& rung : detail::compression_stages(incoming, target_bytes)) {
            CompressCandidate c;
            c.tag = std::string(rung.tag);
            c.file = std::make_unique<WorkingFile>(working(c.tag));
            {
                pdf::Document doc = open_for_compression(path);
                pdf::rewrite_images(doc, path, resolutions,
                                    {static_cast<double>(rung.threshold_dpi),
                                     static_cast<double>(rung.target_dpi), rung.quality},
                                    work);
                pdf::save_pdf(doc.ctx(), doc.pdf(), c.file->path(), compression_save_options());
            }
            c.size = static_cast<long long>(fs::file_size(c.file->path()));
            report(options, {c.tag, c.size});
            const bool fits = c.size <= target_bytes;
            const std::string tag = c.tag;
            CompressCandidate& kept = consider(std::move(c));
            if (fits && kept.tag == tag)
                return fitted(kept, "Compressed to " + mb(static_cast<double>(kept.size)) +
                                        " MB using high-quality adaptive image optimization.");
        }

        if (best.file && best.size < incoming) {
            fs::rename(best.file->path(), path);
            best.file->release();
        }
        const long long final_size = static_cast<long long>(fs::file_size(path));
        r.ok = final_size <= target_bytes;
        r.changed = final_size < incoming;
        r.size = final_size;
        r.stage = best.tag;
        r.message = r.ok ? "Compressed to " + mb(static_cast<double>(final_size)) + " MB."
                         : "Best safe compression is " + mb(static_cast<double>(final_size)) +
                               " MB; source images prevent a <28 MB result without excessive "
                               "quality loss.";
        return r;
    } catch (const std::exception& e) {
        r = SizeResult{};
        r.changed = false;
        r.stage = "error";
        r.message = std::string("PDF compression error: ") + e.what();
        const auto size = fs::file_size(path, ec);
        r.size = ec ? 0 : static_cast<long long>(size);
        r.changed = !ec && r.size != incoming;
        return r;
    }
}

}  // namespace ovn::assembly
