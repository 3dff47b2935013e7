#pragma once

// The signature's own PNG reader: 8-bit grey, grey with alpha, RGB and RGBA,
// not interlaced, with near-white pixels knocked out to transparent.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace ovn::signatures {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;    // 3 bytes a pixel, rows top to bottom
    std::vector<std::uint8_t> alpha;  // 1 byte a pixel, same order
};

// A file png_decode does not read. what() is an internal text.
class PngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a PNG file. Throws PngError ("Signature image must be PNG",
// "PNG must be 8-bit RGB/RGBA/Gray", "Interlaced PNG not supported",
// "Unsupported PNG filter", or a text for damaged or oversized data);
// std::system_error when the file cannot be read.
DecodedImage png_decode(const std::filesystem::path& path);
DecodedImage png_decode_bytes(std::string_view bytes);

}  // namespace ovn::signatures
