#pragma once

// Output size control: every final bid must stay below 28 MB. A file is
// either flattened to page images, trying resolution/quality profiles from
// the best down, or kept selectable and compressed: a lossless pass, then
// its images resampled along a ladder picked from how far over it is.
//
// Both operations never throw: they return a SizeResult. They run on one
// thread at a time per output and may use more threads inside (each with
// its own MuPDF context); the results do not depend on how many.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovn::assembly {

// A file at or below this size passes.
inline constexpr long long FINAL_PDF_TARGET_BYTES = 27'800'000;

// Pixels one page rendering may have, by the word size of the process.
inline constexpr long long MAX_RENDER_PIXELS = sizeof(void*) == 4 ? 11'500'000 : 22'000'000;

// Incoming files larger than this skip the lossless pass.
inline constexpr long long LOSSLESS_PASS_MAX_BYTES = 80'000'000;

// Low-memory mode: on unless OVN_LOW_RAM_MODE, stripped of white space, is
// set to something other than "1". Read once at start-up.
extern const bool LOW_RAM_FAST_MODE;
// The rule on a value of the variable (null when it is not set).
bool low_ram_mode_from(const char* value);

// The result record.
struct SizeResult {
    bool ok = false;
    long long size = 0;  // bytes of the file as it stands; see the operations
    std::optional<bool> changed{};  // compression only
    std::string stage{};
    std::string message{};
    std::optional<int> dpi{};      // flattening only: lowest resolution used on any page
    std::optional<int> quality{};  // flattening only: lowest JPEG quality used
    std::optional<int> pages{};    // flattening success only
};

struct FlattenProfile {
    int dpi = 0;
    int quality = 0;
    bool operator==(const FlattenProfile&) const = default;
};

// The flattening ladder, best first.
std::vector<FlattenProfile> flatten_profiles(bool low_ram);

// A rung of the compression ladder.
struct CompressionRung {
    std::string_view tag;
    int threshold_dpi;
    int target_dpi;
    int quality;
};

inline constexpr std::array<CompressionRung, 10> COMPRESSION_LADDER{{
    {"hq240", 280, 240, 92},
    {"hq220", 250, 220, 91},
    {"hq200", 230, 200, 90},
    {"hq180", 210, 180, 88},
    {"hq170", 195, 170, 87},
    {"hq160", 180, 160, 85},
    {"hq150", 170, 150, 83},
    {"hq140", 160, 140, 81},
    {"hq130", 155, 130, 79},
    {"hq120", 155, 120, 77},
}};

// A candidate an operation tried, in the order they were tried.
struct CandidateReport {
    std::string tag;  // "flat_{dpi}_{quality}", "lossless" or a ladder tag
    long long size = 0;      // bytes; for a candidate given up part way, its page images so far
    bool verified = true;    // flattening: passed verification
    bool abandoned = false;  // flattening: given up part way because it could no longer
                             // fit (or, when none fits, be the smallest); it may be taken
                             // up again later and reported once more
};

struct SizeOptions {
    bool low_ram = LOW_RAM_FAST_MODE;
    long long max_render_pixels = MAX_RENDER_PIXELS;
    // Threads that render, encode and resample at the same time; 0: one per
    // hardware thread. Low-memory mode lowers it to what its memory budget allows.
    int workers = 0;
    // Told about every candidate (tests, diagnostics).
    std::function<void(const CandidateReport&)> on_candidate;
};

// Megabytes as messages show them: bytes / 1,000,000 with two decimals;
// a value that is not a number counts as 0.
std::string mb(double bytes);

// Renders every page of `source_path` as a JPEG and rebuilds the document
// from those images at the first profile whose file is at or below
// `target_bytes`. `output_path` is written (by one rename) only on
// success; the source is left in place. Stages: "missing", "empty",
// "flatten_failed", "flatten_over_target", "final_verify_failed",
// "image_flattened", "flatten_exception".
SizeResult flatten_pdf_to_image_pdf(const std::filesystem::path& source_path,
                                    const std::filesystem::path& output_path,
                                    long long target_bytes = FINAL_PDF_TARGET_BYTES,
                                    const SizeOptions& options = {});

// Brings the PDF at `path` at or below `target_bytes` keeping its text:
// lossless first, then image rewriting. The file is replaced (by one
// rename) when a smaller candidate exists. Stages: "missing",
// "already_under_target", "lossless", "hq240" ... "hq120", "original",
// "error".
SizeResult compress_pdf_to_target(const std::filesystem::path& path,
                                  long long target_bytes = FINAL_PDF_TARGET_BYTES,
                                  const SizeOptions& options = {});

}  // namespace ovn::assembly
