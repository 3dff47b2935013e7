#pragma once

// Internal steps of size control, for size_control.cpp and its tests only.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/assembly/size_control.h"
#include "app/pdf/document.h"
#include "app/pdf/scan_page.h"

namespace ovn::assembly::detail {

// Memory that renderings or decoded images in flight may use together
// before work is spread over fewer threads.
inline constexpr long long LOW_RAM_MEMORY_BUDGET = 256LL << 20;
inline constexpr long long MEMORY_BUDGET = 1LL << 30;

// The resolution at which a page of `width` x `height` points can be
// rendered at `dpi` without exceeding `pixel_cap` pixels. The cap wins
// over any floor: a poster-size page renders below 96 dpi when it must
// (never below 1). A page without an area gets `dpi`.
int page_safe_dpi(double width, double height, int dpi, long long pixel_cap);

// The resolutions tried in turn for a page whose safe resolution is
// `start`: start, then 235 down to 100, never above start, never below
// min(96, start), without repeats.
std::vector<int> render_retry_dpis(int start);

// One rendered page.
struct PageJpeg {
    std::string jpeg;
    int dpi = 0;      // resolution used
    int quality = 0;  // JPEG quality used
    int width = 0;    // pixels
    int height = 0;
    float page_width = 0;  // points, as the page is shown (rotation applied)
    float page_height = 0;
    std::string error;  // render_page_jpegs: why no attempt gave an image (jpeg empty)
};

// Renders `page` once for each of `profiles` as render_page_jpeg_memory_safe
// does, in order, with the same bytes: the page is looked at once and a
// scanned page's picture decoded once per scale, whatever the number of
// profiles. A profile at which every attempt failed gets a PageJpeg with
// no JPEG and `error` set, and the others go on.
struct PageJpegs {
    std::vector<PageJpeg> jpegs;  // one per profile
};
PageJpegs render_page_jpegs(const pdf::Page& page, const std::vector<FlattenProfile>& profiles,
                            const SizeOptions& options, pdf::ScanScratch& scratch);

// Renders `page` in RGB without alpha, annotations included, at the
// page's safe resolution for `dpi` and encodes it as JPEG; a rendering
// that fails is retried at the next resolution of render_retry_dpis. The
// quality is `quality` at `dpi` or above, otherwise `quality` clamped to
// [86, 94]. In low-memory mode MuPDF's store is emptied around every
// attempt. Throws std::runtime_error "Page image encoding failed after
// low-memory retries: " + the last error when every attempt failed.
// `scratch` keeps a scanned page's buffers for the caller's next page.
PageJpeg render_page_jpeg_memory_safe(const pdf::Page& page, int dpi, int quality,
                                      const SizeOptions& options,
                                      pdf::ScanScratch* scratch = nullptr);

// Whether `path` is an image-only PDF of `expected_pages` pages: (true, "")
// or (false, the operator's message).
std::pair<bool, std::string> validate_image_only_pdf(const std::filesystem::path& path,
                                                     int expected_pages);
// The same where the pages of `kept` (0-based, ascending) were carried over
// from the source because they could not be rendered: those are not
// checked for text and images.
std::pair<bool, std::string> validate_image_only_pdf(const std::filesystem::path& path,
                                                     int expected_pages,
                                                     const std::vector<int>& kept);

// The compression rungs tried for a file of `incoming` bytes against
// `target`: the rung the ratio picks, the next two, then hq120.
std::vector<CompressionRung> compression_stages(long long incoming, long long target);

}  // namespace ovn::assembly::detail
