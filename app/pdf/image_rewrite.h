#pragma once

// Image rewriting by resolution and quality (MuPDF 1.21 has no call for
// it): find how large the pages draw each image XObject, and re-encode the
// ones drawn at a higher resolution than needed as smaller JPEGs.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/pdf/document.h"

namespace ovn::pdf {

// How an image XObject is drawn: its pixel size and its lowest effective
// resolution over every place a page draws it (the largest it appears),
// horizontally and vertically, in dots per inch.
struct ImageResolution {
    int width = 0;
    int height = 0;
    double dpi_x = 0;
    double dpi_y = 0;
    int uses = 0;
};

// Every image XObject the pages' content draws, directly or through form
// XObjects (nested, with their matrices), keyed by object number. Images
// drawn nowhere are absent. Damaged pages and content are read as far as
// they go. Throws PdfError only when the document's pages cannot be
// counted (an encrypted document, say).
std::map<int, ImageResolution> image_resolutions(const Document& doc);

// One rung of rewriting: images whose effective resolution (the lower of
// the two axes) exceeds `threshold_dpi` are resampled to `target_dpi` and
// stored as JPEG at `quality`.
struct ImageRewrite {
    double threshold_dpi = 0;
    double target_dpi = 0;
    int quality = 0;
};

// An image chosen for rewriting and the pixel size it is resampled to.
struct ImageJob {
    int object = 0;
    int width = 0;   // new size
    int height = 0;
    long long decoded_bytes = 0;  // memory the decoded original needs, at most
};

// The images `rewrite` applies to, by ascending object number. Left out:
// image masks and 1-bit images (bitonal scans, JBIG2 and CCITT included),
// images with a colour-key mask, JPEG 2000 with its own alpha, and images
// at or below the threshold. Never throws a PdfError for one bad image:
// it is left out.
std::vector<ImageJob> plan_image_rewrite(const Document& doc,
                                         const std::map<int, ImageResolution>& resolutions,
                                         const ImageRewrite& rewrite);

// A re-encoded image stream.
struct RewrittenImage {
    std::string jpeg;
    int width = 0;
    int height = 0;
    int components = 0;
};

// How a rung's work is spread.
struct RewriteWork {
    int max_workers = 1;
    long long memory_budget = 0;  // decoded bytes in flight at most; 0: no limit
    bool empty_store = false;     // empty MuPDF's resource store after each image
};

// The whole rung on `doc`, which was opened from `path`: plan, re-encode
// on up to `work.max_workers` threads within the memory budget (each
// opening `path` itself) and apply in object order, so the result does not
// depend on the number of workers. An image whose decoding alone would
// exceed the budget stays as it is. Returns how many images were replaced.
// Throws PdfError.
int rewrite_images(const Document& doc, const std::filesystem::path& path,
                   const std::map<int, ImageResolution>& resolutions, const ImageRewrite& rewrite,
                   const RewriteWork& work);

}  // namespace ovn::pdf
