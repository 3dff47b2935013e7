#pragma once

// Turns the picture the operator selects into the PNG every page is signed
// with: paper knocked out to transparent, cropped to the ink with a 1 %
// margin, written once as an 8-bit RGBA PNG in the process's private
// working folder (gone when the process ends).

#include <filesystem>

namespace ovn::signatures {

inline constexpr int SIGNATURE_WHITE_LEVEL = 245;
// A large photograph is read at a power-of-two reduction that keeps its
// longer side at least this many pixels: still over 700 dpi across the
// 135 pt the signature is printed at, and several times faster to read.
inline constexpr int SIGNATURE_DECODE_MIN_SIDE = 1600;

struct NormalizedSignature {
    std::filesystem::path path;  // the picture to draw
    int width = 0;               // its pixel size; 0 x 0 when nothing could be read
    int height = 0;
    // Set when the paper was greyer than the fixed white level (a phone
    // photograph) and its own level, read from the picture, was knocked out.
    bool paper_level_estimated = false;
    int paper_level = 0;
    // The file ends early or is damaged: the decoder would have filled the
    // rest itself (a grey block). Nothing is written; path is the source, 0 x 0.
    bool damaged = false;
};

// Normalises any raster file this build reads (PNG, JPEG, BMP, TIFF, GIF,
// WebP, ...); see SIGNATURE_DECODE_MIN_SIDE for large photographs. Results are kept for the process by source path, modification
// time, flag and level. A file that cannot be converted gives the source
// itself with the size png_decode reads, or 0 x 0. Never throws a decoding
// failure; may throw std::bad_alloc. Not for use by two threads at once on
// the same source.
NormalizedSignature normalize_signature_image(const std::filesystem::path& path,
                                              bool white_to_transparent = true,
                                              int white_level = SIGNATURE_WHITE_LEVEL);

// The normalised file's name for a source ("OVN_SIG_" + 16 hex digits + ".png")
// in the private working folder. Throws std::system_error when that folder
// cannot be made.
std::filesystem::path normalized_signature_path(const std::filesystem::path& source,
                                                bool white_to_transparent = true,
                                                int white_level = SIGNATURE_WHITE_LEVEL);

}  // namespace ovn::signatures
