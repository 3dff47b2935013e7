#include "app/signatures/normalize.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <system_error>
#include <tuple>

#include "app/common/atomic_file.h"
#include "app/common/work_folder.h"
#include "app/pdf/image.h"
#include "app/signatures/png_decode.h"

namespace ovn::signatures {
namespace {

namespace fs = std::filesystem;

fs::path absolute_path(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return (ec ? p : a).lexically_normal();
}

// Seconds since the epoch, as the shortest decimal that reads back the same.
std::string mtime_text(double seconds) {
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), seconds);
    return std::string(buf.data(), r.ptr);
}

double mtime_seconds(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec)
        return 0;
    const auto since = std::chrono::file_clock::to_sys(t).time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

std::string sha1_hex(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha1(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}

using CacheKey = std::tuple<std::string, double, bool, int>;

std::mutex g_cache_mutex;
std::map<CacheKey, NormalizedSignature>& norm_cache() {
    static std::map<CacheKey, NormalizedSignature> cache;
    return cache;
}

unsigned luminance(const std::uint8_t* p) {
    return (77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8;
}

// A photographed signature: paper around 220-240 that the fixed level leaves
// opaque, so every page would show a grey box. When most of the picture is
// still opaque and one light tone dominates it, that tone's lower edge is the
// paper's level: lighter pixels go, darker ones fade in over a ramp so the
// ink keeps smooth edges, and the paper's tint is taken out of the edges.
bool knock_out_paper(pdf::RgbaImage& img, int* level) {
    const size_t n = static_cast<size_t>(img.width) * static_cast<size_t>(img.height);
    size_t opaque = 0;
    std::array<size_t, 256> hist{};
    for (size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &img.rgba[i * 4];
        if (p[3] != 0)
            ++opaque;
        ++hist[luminance(p)];
    }
    if (opaque * 2 <= n)
        return false;
    int mode = 150;
    for (int v = 150; v < 256; ++v) {
        if (hist[static_cast<size_t>(v)] > hist[static_cast<size_t>(mode)])
            mode = v;
    }
    const size_t peak = hist[static_cast<size_t>(mode)];
    if (peak == 0)
        return false;
    // Down from the peak to where the paper's tones thin out.
    int edge = mode;
    while (edge > 0 && hist[static_cast<size_t>(edge - 1)] * 50 > peak)
        --edge;
    size_t paper = 0;
    for (int v = edge; v < 256; ++v)
        paper += hist[static_cast<size_t>(v)];
    // One dominant light background with something darker set apart from it.
    if (edge < 110 || paper * 2 < n || paper == n)
        return false;

    double sum[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &img.rgba[i * 4];
        if (static_cast<int>(luminance(p)) >= edge) {
            for (int k = 0; k < 3; ++k)
                sum[k] += p[k];
        }
    }
    const double tint[3] = {sum[0] / static_cast<double>(paper),
                            sum[1] / static_cast<double>(paper),
                            sum[2] / static_cast<double>(paper)};
    // Pixels a few levels under the paper's edge are still paper (noise of
    // the photograph); full ink is reached a ramp's width further down.
    const int start = edge - 4;
    const int ramp = std::max(24, std::min(64, start / 3));
    std::uint8_t paper_rgb[3];
    for (int k = 0; k < 3; ++k)
        paper_rgb[k] = static_cast<std::uint8_t>(std::clamp(std::lround(tint[k]), 0L, 255L));
    for (size_t i = 0; i < n; ++i) {
        std::uint8_t* p = &img.rgba[i * 4];
        const int lum = static_cast<int>(luminance(p));
        if (lum >= start) {
            // One colour under all of the paper: its grain compresses to nothing.
            std::copy(paper_rgb, paper_rgb + 3, p);
            p[3] = 0;
            continue;
        }
        const int a = std::min(255, (start - lum) * 255 / ramp);
        if (a < 255) {
            const double f = a / 255.0;
            for (int k = 0; k < 3; ++k) {
                const double ink = (p[k] - (1 - f) * tint[k]) / f;
                p[k] = static_cast<std::uint8_t>(std::clamp(std::lround(ink), 0L, 255L));
            }
        }
        p[3] = static_cast<std::uint8_t>(a);
    }
    *level = edge;
    return true;
}

void crop_to_ink(pdf::RgbaImage& img) {
    const int w = img.width, h = img.height;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = &img.rgba[static_cast<size_t>(y) * static_cast<size_t>(w) * 4];
        auto inked = [&](int x) { return row[x * 4 + 3] > 8; };
        // Only the parts of the row left and right of the box found so far
        // can widen it; the middle is read only to tell whether the row counts.
        const int left_limit = x1 < 0 ? w : x0;
        int l = 0;
        while (l < left_limit && !inked(l))
            ++l;
        bool any = l < left_limit;
        if (any)
            x0 = l;
        else if (x1 < 0)
            continue;
        const int right_limit = x1 < 0 ? x0 - 1 : x1;
        int r = w - 1;
        while (r > right_limit && !inked(r))
            --r;
        if (r > right_limit) {
            x1 = r;
            any = true;
        }
        for (int x = x0; !any && x <= x1; ++x)
            any = inked(x);
        if (any) {
            y0 = std::min(y0, y);
            y1 = y;
        }
    }
    if (x1 < 0 || x1 - x0 + 1 < 4 || y1 - y0 + 1 < 4)
        return;
    // nearbyint rounds halves to the even neighbour.
    const int pad = std::max(1, static_cast<int>(std::nearbyint(std::min(w, h) * 0.01)));
    x0 = std::max(0, x0 - pad);
    y0 = std::max(0, y0 - pad);
    x1 = std::min(w - 1, x1 + pad);
    y1 = std::min(h - 1, y1 + pad);
    const int cw = x1 - x0 + 1, ch = y1 - y0 + 1;
    if (cw == w && ch == h)
        return;
    std::vector<std::uint8_t> out(static_cast<size_t>(cw) * static_cast<size_t>(ch) * 4);
    for (int y = 0; y < ch; ++y) {
        const auto* src = &img.rgba[(static_cast<size_t>(y0 + y) * static_cast<size_t>(w) +
                                     static_cast<size_t>(x0)) *
                                    4];
        std::copy(src, src + static_cast<ptrdiff_t>(cw) * 4,
                  out.begin() + static_cast<ptrdiff_t>(y) * cw * 4);
    }
    img.rgba = std::move(out);
    img.width = cw;
    img.height = ch;
}

NormalizedSignature fallback(const fs::path& source) {
    NormalizedSignature r;
    r.path = source;
    try {
        const DecodedImage d = png_decode(source);
        r.width = d.width;
        r.height = d.height;
    } catch (const PngError&) {
    } catch (const std::system_error&) {
    }
    return r;
}

}  // namespace

fs::path normalized_signature_path(const fs::path& source, bool white_to_transparent,
                                   int white_level) {
    std::string text = absolute_path(source).string() + mtime_text(mtime_seconds(source));
    // Other settings get a file of their own instead of overwriting the usual one.
    if (!white_to_transparent || white_level != SIGNATURE_WHITE_LEVEL)
        text += "|" + std::to_string(white_to_transparent) + "|" + std::to_string(white_level);
    return private_work_folder() / ("OVN_SIG_" + sha1_hex(text).substr(0, 16) + ".png");
}

NormalizedSignature normalize_signature_image(const fs::path& path, bool white_to_transparent,
                                              int white_level) {
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec))
        return NormalizedSignature{path, 0, 0};
    const fs::path abs = absolute_path(path);
    const CacheKey key{abs.string(), mtime_seconds(path), white_to_transparent, white_level};
    {
        std::lock_guard lock(g_cache_mutex);
        auto it = norm_cache().find(key);
        if (it != norm_cache().end() && fs::exists(it->second.path, ec))
            return it->second;
    }
    NormalizedSignature result;
    try {
        pdf::RgbaImage img = pdf::load_image(path, SIGNATURE_DECODE_MIN_SIDE);
        if (img.width == 0 || img.height == 0)
            return NormalizedSignature{path, 0, 0};
        if (img.truncated) {
            NormalizedSignature damaged{path, 0, 0};
            damaged.damaged = true;
            return damaged;
        }
        if (white_to_transparent && !img.had_alpha) {
            const auto lvl = static_cast<std::uint8_t>(std::clamp(white_level, 0, 255));
            for (size_t i = 0; i < img.rgba.size(); i += 4) {
                if (img.rgba[i] >= lvl && img.rgba[i + 1] >= lvl && img.rgba[i + 2] >= lvl)
                    img.rgba[i + 3] = 0;
            }
            result.paper_level_estimated = knock_out_paper(img, &result.paper_level);
        }
        crop_to_ink(img);
        result.path = normalized_signature_path(path, white_to_transparent, white_level);
        write_file_atomically(result.path, pdf::png_bytes_rgba(img, true));
        result.width = img.width;
        result.height = img.height;
    } catch (const pdf::PdfError&) {
        return fallback(path);
    } catch (const std::system_error&) {
        return fallback(path);
    }
    std::lock_guard lock(g_cache_mutex);
    norm_cache()[key] = result;
    return result;
}

}  // namespace ovn::signatures
