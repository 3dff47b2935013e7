/*
 * Turns the bytes of a PNG into separate RGB and alpha rows. The chunk walk collects the header
 * fields and joins the IDAT data, the header is checked before memory is sized from it, and zlib
 * then inflates the joined data into one buffer of filtered rows. Rows are rebuilt from top to
 * bottom, since a filter may refer to the row above, and near-white pixels get alpha 0 on the way
 * out. Unsupported or damaged input ends in PngError, never in a partial image.
 */
#include "app/signatures/png_decode.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/common/atomic_file.h"
#include "app/pdf/image.h"

namespace ovn::signatures {
namespace {

// Reads four bytes, highest first. The caller must make sure that at + 4 does not pass the end, as
// nothing is checked here. The casts to unsigned char keep bytes from 0x80 up from being
// sign-extended.
std::uint32_t be32(std::string_view b, size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(b[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) |
           std::uint32_t{static_cast<unsigned char>(b[at + 3])};
}

// Inflates exactly `expected` bytes; more data than the rows need is
// ignored, less is damage. The output never grows past `expected`.
std::vector<std::uint8_t> inflate_rows(const std::string& packed, size_t expected) {
    std::vector<std::uint8_t> out(expected);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw PngError("PNG image data cannot be read");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.next_out = out.data();
    size_t in_left = packed.size();
    size_t out_left = expected;
    int rc = Z_OK;
    while (out_left > 0 && rc == Z_OK) {
        // zlib counts in uInt, which may be narrower than size_t, so input and output are offered
        // in slices of at most 2^30 bytes.
        const uInt in_chunk = static_cast<uInt>(std::min<size_t>(in_left, 1u << 30));
        const uInt out_chunk = static_cast<uInt>(std::min<size_t>(out_left, 1u << 30));
        z.avail_in = in_chunk;
        z.avail_out = out_chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        // zlib leaves the unused part of the slice in avail_in, so the difference is what it
        // consumed; next_in and next_out have already moved on by themselves.
        in_left -= in_chunk - z.avail_in;
        out_left -= out_chunk - z.avail_out;
        if (rc == Z_BUF_ERROR && in_left > 0 && out_left > 0)
            rc = Z_OK;  // more input waits in the next slice
    }
    // Released before the check below, so the throw does not leak zlib's state. An early stream
    // end, corrupt data and missing input all leave the loop with out_left above 0.
    inflateEnd(&z);
    if (out_left > 0)
        throw PngError("PNG image data is damaged");
    return out;
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. Ties go to a,
// then b, and this order must match the encoder's. For a = 100, b = 120, c = 110 the estimate is
// 110, the distances are 10, 10 and 0, and c is returned.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

}  // namespace

DecodedImage png_decode(const std::filesystem::path& path) {
    return png_decode_bytes(read_whole_file(path));
}

DecodedImage png_decode_bytes(std::string_view b) {
    if (b.size() < 8 || b.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8))
        throw PngError("Signature image must be PNG");
    std::uint32_t width = 0, height = 0;
    int depth = 0, color = -1, interlace = 0;
    bool have_header = false;
    std::string idat;
    size_t i = 8;
    while (i + 8 <= b.size()) {
        const size_t length = be32(b, i);
        const std::string_view type = b.substr(i + 4, 4);
        // Clamped to the bytes present, so a chunk cut off by the end of the file yields what is
        // there; if that is too little pixel data, inflate_rows reports it.
        const std::string_view data = b.substr(i + 8, std::min(length, b.size() - (i + 8)));
        if (type == "IHDR" && data.size() >= 13) {
            width = be32(data, 0);
            height = be32(data, 4);
            depth = static_cast<unsigned char>(data[8]);
            color = static_cast<unsigned char>(data[9]);
            interlace = static_cast<unsigned char>(data[12]);
            have_header = true;
        } else if (type == "IDAT") {
            idat.append(data);
        } else if (type == "IEND") {
            break;
        }
        if (length > b.size())
            break;
        // 12 is the length, type and checksum fields of 4 bytes apiece. An IHDR of 13 bytes at
        // offset 8 puts the next chunk at 33.
        i += 12 + length;
    }
    if (!have_header)
        throw PngError("PNG header is missing");
    if (depth != 8 || (color != 0 && color != 2 && color != 4 && color != 6))
        throw PngError("PNG must be 8-bit RGB/RGBA/Gray");
    if (interlace != 0)
        throw PngError("Interlaced PNG not supported");
    // The two upper bounds come first so that the 64-bit product cannot overflow and the later
    // casts to int hold the values.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu ||
        std::int64_t{width} * height > pdf::MAX_IMAGE_PIXELS)
        throw PngError("PNG size is out of range");

    const size_t channels = color == 0 ? 1 : color == 4 ? 2 : color == 2 ? 3 : 4;
    const size_t w = width, h = height;
    const size_t row_bytes = w * channels;
    // A row is one filter byte followed by its pixels: 2 x 3 pixels in RGB need 3 * (1 + 6) = 21
    // bytes.
    std::vector<std::uint8_t> raw = inflate_rows(idat, h * (1 + row_bytes));

    // Filters are undone in place: each row is rebuilt over its own bytes.
    std::vector<std::uint8_t> prev(row_bytes, 0);
    DecodedImage out;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgb.resize(w * h * 3);
    out.alpha.resize(w * h);
    for (size_t y = 0; y < h; ++y) {
        std::uint8_t* row = raw.data() + y * (1 + row_bytes);
        const int filter = row[0];
        std::uint8_t* cur = row + 1;
        if (filter > 4)
            throw PngError("Unsupported PNG filter");
        // Must run left to right, because a is read from bytes of this row that are already
        // rebuilt. The first pixel has no left neighbour and the first row none above; both count
        // as 0.
        for (size_t x = 0; x < row_bytes; ++x) {
            const int a = x >= channels ? cur[x - channels] : 0;
            const int up = prev[x];
            const int c = x >= channels ? prev[x - channels] : 0;
            int add = 0;
            switch (filter) {
                case 1: add = a; break;
                case 2: add = up; break;
                case 3: add = (a + up) / 2; break;
                case 4: add = paeth(a, up, c); break;
                default: break;
            }
            // The sum wraps modulo 256 as the filters require: 200 + 100 is stored as 44.
            cur[x] = static_cast<std::uint8_t>(cur[x] + add);
        }
        std::copy(cur, cur + row_bytes, prev.begin());
        for (size_t x = 0; x < w; ++x) {
            const std::uint8_t* px = cur + x * channels;
            std::uint8_t r, g, bl, al = 255;
            if (channels <= 2) {
                r = g = bl = px[0];
                if (channels == 2)
                    al = px[1];
            } else {
                r = px[0];
                g = px[1];
                bl = px[2];
                if (channels == 4)
                    al = px[3];
            }
            const int lo = std::min({r, g, bl}), hi = std::max({r, g, bl});
            // Clears pixels whose channels all reach 248, or all reach 240 while differing by at
            // most 5. (242, 244, 246) goes transparent, (240, 250, 250) keeps its alpha. The
            // colour is still stored, and cur is untouched, so the next row's filter is not
            // affected.
            if (lo >= 248 || (lo >= 240 && hi - lo <= 5))
                al = 0;
            const size_t k = y * w + x;
            out.rgb[k * 3] = r;
            out.rgb[k * 3 + 1] = g;
            out.rgb[k * 3 + 2] = bl;
            out.alpha[k] = al;
        }
    }
    return out;
}

}  // namespace ovn::signatures
