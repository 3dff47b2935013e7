#include "app/pdf/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define OVN_RESAMPLE_AVX2 1
#endif

namespace ovn::pdf {

namespace detail {
bool reduce_may_use_simd = true;
}

namespace {

// For each output index, the source indexes it takes and their weights.
struct Taps {
    // First source index used by each output index, after zero weights at the ends are trimmed.
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;    // into weight
    std::vector<float> weight;  // count[i] weights for output i, back to back, summing to 1
};

// Cubic in two pieces that meet at x = 1 with the value 1/18 and reach zero at x = 2. Between them
// the curve dips below zero, about -0.035 at x = 1.5, so filtered sums can leave the range 0 to
// 255.
double mitchell(double x) {
    constexpr double B = 1.0 / 3, C = 1.0 / 3;
    x = std::fabs(x);
    if (x < 1)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
    if (x < 2)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                (8 * B + 24 * C)) /
               6;
    return 0;
}

// Computes the weights along one axis. Box from 5 to 2 has scale 2.5: output 0 covers 0 to 2.5 and
// takes pixels 0, 1, 2 with 1, 1, 0.5, stored as 0.4, 0.4, 0.2; output 1 takes pixels 2, 3, 4 with
// 0.2, 0.4, 0.4.
Taps taps(int src, int dst, ReduceFilter filter) {
    Taps t;
    t.first.resize(static_cast<size_t>(dst));
    t.count.resize(static_cast<size_t>(dst));
    t.offset.resize(static_cast<size_t>(dst));
    const double scale = static_cast<double>(src) / dst;  // >= 1
    std::vector<double> w;
    for (int o = 0; o < dst; ++o) {
        int lo, hi;
        w.clear();
        if (filter == ReduceFilter::Box) {
            const double a = o * scale;
            // The cap stops a product rounded slightly upwards from reaching past the last source
            // pixel.
            const double b = std::min<double>(src, (o + 1) * scale);
            lo = static_cast<int>(std::floor(a));
            hi = std::min(src, static_cast<int>(std::ceil(b)));
            for (int s = lo; s < hi; ++s)
                w.push_back(std::max(0.0, std::min<double>(b, s + 1) - std::max<double>(a, s)));
        } else {
            // Centres in source pixels; the kernel is stretched by the ratio.
            const double centre = (o + 0.5) * scale;
            const double radius = (filter == ReduceFilter::Triangle ? 1.0 : 2.0) * scale;
            // At the borders the kernel is cut off instead of reading outside the image. Triangle
            // from 4 to 2 gives output 0 a centre of 1 and a radius of 2, so pixels 0, 1, 2 weigh
            // 0.75, 0.75, 0.25.
            lo = std::max(0, static_cast<int>(std::floor(centre - radius)));
            hi = std::min(src, static_cast<int>(std::ceil(centre + radius)));
            for (int s = lo; s < hi; ++s) {
                const double x = (s + 0.5 - centre) / scale;
                w.push_back(filter == ReduceFilter::Triangle ? std::max(0.0, 1 - std::fabs(x))
                                                             : mitchell(x));
            }
        }
        // Dividing by the sum makes up for cut-off kernels and keeps a flat colour flat: the 0.75,
        // 0.75, 0.25 above become 3/7, 3/7, 1/7.
        double sum = 0;
        for (double v : w)
            sum += v;
        // Drop zero weights at the ends.
        size_t b = 0, e = w.size();
        // Fewer taps mean less work per pixel and, on the vertical axis, a smaller ring of rows.
        while (b < e && w[b] == 0)
            ++b;
        while (e > b && w[e - 1] == 0)
            --e;
        t.first[static_cast<size_t>(o)] = lo + static_cast<int>(b);
        t.count[static_cast<size_t>(o)] = static_cast<int>(e - b);
        t.offset[static_cast<size_t>(o)] = static_cast<int>(t.weight.size());
        for (size_t i = b; i < e; ++i)
            t.weight.push_back(static_cast<float>(w[i] / sum));
    }
    return t;
}

// One source row filtered across into `out` (dw x N floats). The row is
// first widened to floats, S to a pixel (RGB padded to four, so each tap
// is one vector multiply-add), in loops the compiler vectorises; the tap
// loop then only multiplies and adds, and the sums come out exactly as
// from the bytes.
template <int N, int S>
void filter_across(const unsigned char* bytes, float* line, int sw, const Taps& tx, int dw,
                   float* out) {
    // N is the component count in the bytes and S the count in `line`, which needs room for sw x S
    // floats. Padding components are set to zero.
    for (int x = 0; x < sw; ++x) {
        for (int c = 0; c < S; ++c)
            line[x * S + c] = c < N ? bytes[x * N + c] : 0.0f;
    }
    for (int ox = 0; ox < dw; ++ox) {
        const size_t o = static_cast<size_t>(ox);
        const int count = tx.count[o];
        const float* w = &tx.weight[static_cast<size_t>(tx.offset[o])];
        const float* p = line + static_cast<std::ptrdiff_t>(tx.first[o]) * S;
        float acc[S] = {};
        for (int j = 0; j < count; ++j, p += S) {
            for (int c = 0; c < S; ++c)
                acc[c] += w[j] * p[c];
        }
        // Writes back N components, dropping the padding.
        for (int c = 0; c < N; ++c)
            out[o * N + static_cast<size_t>(c)] = acc[c];
    }
}

void filter_across_any(const unsigned char* bytes, float* line, int sw, const Taps& tx, int dw,
                       int n, float* out) {
    switch (n) {
    case 1:
        return filter_across<1, 1>(bytes, line, sw, tx, dw, out);
    case 3:
        return filter_across<3, 4>(bytes, line, sw, tx, dw, out);
    case 4:
        return filter_across<4, 4>(bytes, line, sw, tx, dw, out);
    default:
        for (int ox = 0; ox < dw; ++ox) {
            const size_t o = static_cast<size_t>(ox);
            const float* w = &tx.weight[static_cast<size_t>(tx.offset[o])];
            const unsigned char* p = bytes + static_cast<std::ptrdiff_t>(tx.first[o]) * n;
            for (int c = 0; c < n; ++c) {
                float v = 0;
                for (int j = 0; j < tx.count[o]; ++j)
                    v += w[j] * p[j * n + c];
                out[o * static_cast<size_t>(n) + static_cast<size_t>(c)] = v;
            }
        }
    }
}

#if OVN_RESAMPLE_AVX2

// The same sums with AVX2, for processors that have it. Every sample sees
// the very multiplications and additions of the plain loops, in the same
// order and without fused multiply-adds (the target enables none), so the
// bytes are the same on every processor.

// Taps of outputs o and o + 1 side by side: each tap one vector of the
// first output's weight four times and the second's four times; the
// shorter list padded with zero weights at its end, which leave its sums
// as they are.
struct PairTaps {
    std::vector<int> count;  // per pair
    std::vector<char> adjacent;  // the second output's taps start one pixel after the first's
    std::vector<int> offset;  // into weight, in floats
    std::vector<float> weight;
    int longest = 0;
};

PairTaps pair_taps(const Taps& t, int dst) {
    PairTaps p;
    for (int o = 0; o + 1 < dst; o += 2) {
        const size_t a = static_cast<size_t>(o), b = a + 1;
        const int count = std::max(t.count[a], t.count[b]);
        p.longest = std::max(p.longest, count);
        p.count.push_back(count);
        p.adjacent.push_back(t.first[b] == t.first[a] + 1);
        p.offset.push_back(static_cast<int>(p.weight.size()));
        for (int j = 0; j < count; ++j) {
            const float wa = j < t.count[a] ? t.weight[static_cast<size_t>(t.offset[a] + j)] : 0.0f;
            const float wb = j < t.count[b] ? t.weight[static_cast<size_t>(t.offset[b] + j)] : 0.0f;
            for (int c = 0; c < 4; ++c)
                p.weight.push_back(wa);
            for (int c = 0; c < 4; ++c)
                p.weight.push_back(wb);
        }
    }
    return p;
}

// Eight and four float lanes, in the compiler's vector types: with the
// avx2 target below they become AVX registers; each sum is a multiply then
// an add, never fused, so the result is the plain loops' to the bit.
using Lanes8 = float __attribute__((vector_size(32)));
using Lanes4 = float __attribute__((vector_size(16)));

// filter_across<3, 4> two outputs at a time. `line` has room for
// sw + pairs.longest padded pixels, the padding zero; `out` for one float
// past dw x 3.
__attribute__((target("avx2"))) void across_rgb_avx2(const unsigned char* bytes, float* line,
                                                     int sw, const Taps& tx, const PairTaps& pairs,
                                                     int dw, float* out) {
    // Widened to four lanes a pixel, the fourth zero.
    for (int x = 0; x < sw; ++x) {
        for (int c = 0; c < 3; ++c)
            line[x * 4 + c] = bytes[x * 3 + c];
        line[x * 4 + 3] = 0.0f;
    }
    const int npairs = static_cast<int>(pairs.count.size());
    for (int k = 0; k < npairs; ++k) {
        const size_t o = static_cast<size_t>(2 * k);
        const float* p0 = line + static_cast<std::ptrdiff_t>(tx.first[o]) * 4;
        const float* p1 = line + static_cast<std::ptrdiff_t>(tx.first[o + 1]) * 4;
        const float* w = &pairs.weight[static_cast<size_t>(pairs.offset[static_cast<size_t>(k)])];
        const int count = pairs.count[static_cast<size_t>(k)];
        Lanes8 acc = {};
        if (pairs.adjacent[static_cast<size_t>(k)]) {
            // Tap j of the second output is tap j + 1 of the first: one load.
            for (int j = 0; j < count; ++j) {
                Lanes8 weight, pixels;
                std::memcpy(&weight, w + 8 * j, sizeof weight);
                std::memcpy(&pixels, p0 + 4 * j, sizeof pixels);
                acc = acc + weight * pixels;
            }
        } else {
            for (int j = 0; j < count; ++j) {
                Lanes8 weight, pixels;
                std::memcpy(&weight, w + 8 * j, sizeof weight);
                std::memcpy(&pixels, p0 + 4 * j, 4 * sizeof(float));
                std::memcpy(reinterpret_cast<float*>(&pixels) + 4, p1 + 4 * j, 4 * sizeof(float));
                acc = acc + weight * pixels;
            }
        }
        const float* sums = reinterpret_cast<const float*>(&acc);
        std::memcpy(out + o * 3, sums, 4 * sizeof(float));
        std::memcpy(out + o * 3 + 3, sums + 4, 4 * sizeof(float));
    }
    if (dw % 2) {
        const size_t o = static_cast<size_t>(dw - 1);
        const float* w = &tx.weight[static_cast<size_t>(tx.offset[o])];
        const float* p = line + static_cast<std::ptrdiff_t>(tx.first[o]) * 4;
        Lanes4 acc = {};
        for (int j = 0; j < tx.count[o]; ++j) {
            Lanes4 pixel;
            std::memcpy(&pixel, p + 4 * j, sizeof pixel);
            acc = acc + Lanes4{w[j], w[j], w[j], w[j]} * pixel;
        }
        std::memcpy(out + o * 3, &acc, sizeof acc);
    }
}

// One output row from `count` filtered rows: the weighted sum, rounded
// and clamped to a byte.
__attribute__((target("avx2"))) void down_avx2(const float* const* rows, const float* w,
                                               int count, size_t n, unsigned char* dst) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Lanes8 acc = {};
        for (int k = 0; k < count; ++k) {
            const Lanes8 weight = {w[k], w[k], w[k], w[k], w[k], w[k], w[k], w[k]};
            Lanes8 row;
            std::memcpy(&row, rows[k] + i, sizeof row);
            acc = acc + weight * row;
        }
        for (int l = 0; l < 8; ++l)
            dst[i + static_cast<size_t>(l)] =
                static_cast<unsigned char>(std::clamp(acc[l] + 0.5f, 0.0f, 255.0f));
    }
    for (; i < n; ++i) {
        float acc = 0.0f;
        for (int k = 0; k < count; ++k)
            acc += w[k] * rows[k][i];
        dst[i] = static_cast<unsigned char>(std::clamp(acc + 0.5f, 0.0f, 255.0f));
    }
}

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes && detail::reduce_may_use_simd;
}

#else

bool has_avx2() {
    return false;
}

#endif

}  // namespace

void reduce_image_into(const unsigned char* src, int sw, int sh, std::ptrdiff_t stride, int n,
                       int dw, int dh, ReduceFilter filter, unsigned char* out,
                       std::ptrdiff_t out_stride) {
    const Taps tx = taps(sw, dw, filter);
    const Taps ty = taps(sh, dh, filter);
    const size_t row = static_cast<size_t>(dw) * static_cast<size_t>(n);
    // Source rows filtered across, in a ring: an output row needs at most
    // `ring` consecutive ones and they are asked for in rising order. Each
    // slot has room for a few floats past its row.
    int ring = 1;
    for (int c : ty.count)
        ring = std::max(ring, c);
    const size_t slot_floats = row + 8;
    std::vector<float> rows(slot_floats * static_cast<size_t>(ring));
    std::vector<int> held(static_cast<size_t>(ring), -1);  // source row in each slot
    const bool fast = has_avx2();
#if OVN_RESAMPLE_AVX2
    const PairTaps pairs = fast && n == 3 ? pair_taps(tx, dw) : PairTaps{};
#endif
    std::vector<float> line((static_cast<size_t>(sw) + static_cast<size_t>(ring) +
                             static_cast<size_t>(tx.count.empty() ? 0 : *std::max_element(tx.count.begin(), tx.count.end())) + 4) *
                            static_cast<size_t>(std::max(n, 4)));
    std::vector<float> acc(row);
    std::vector<const float*> taken(static_cast<size_t>(ring));
    for (int oy = 0; oy < dh; ++oy) {
        const size_t o = static_cast<size_t>(oy);
        const float* w = &ty.weight[static_cast<size_t>(ty.offset[o])];
        for (int k = 0; k < ty.count[o]; ++k) {
            const int sy = ty.first[o] + k;
            const size_t slot = static_cast<size_t>(sy % ring);
            float* r = &rows[slot * slot_floats];
            if (held[slot] != sy) {
                const unsigned char* bytes = src + static_cast<std::ptrdiff_t>(sy) * stride;
#if OVN_RESAMPLE_AVX2
                if (fast && n == 3)
                    across_rgb_avx2(bytes, line.data(), sw, tx, pairs, dw, r);
                else
#endif
                    filter_across_any(bytes, line.data(), sw, tx, dw, n, r);
                held[slot] = sy;
            }
            taken[static_cast<size_t>(k)] = r;
        }
        unsigned char* dst = out + out_stride * oy;
#if OVN_RESAMPLE_AVX2
        if (fast) {
            down_avx2(taken.data(), w, ty.count[o], row, dst);
            continue;
        }
#endif
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int k = 0; k < ty.count[o]; ++k) {
            const float wy = w[k];
            const float* r = taken[static_cast<size_t>(k)];
            for (size_t i = 0; i < row; ++i)
                acc[i] += wy * r[i];
        }
        for (size_t i = 0; i < row; ++i)
            dst[i] = static_cast<unsigned char>(std::clamp(acc[i] + 0.5f, 0.0f, 255.0f));
    }
}

SampleBuffer reduce_image(const unsigned char* src, int sw, int sh,
                                        std::ptrdiff_t stride, int n, int dw, int dh,
                                        ReduceFilter filter) {
    const size_t row = static_cast<size_t>(dw) * static_cast<size_t>(n);
    // The buffer starts uninitialised; the call below writes all dh rows of it.
    SampleBuffer result(row * static_cast<size_t>(dh));
    reduce_image_into(src, sw, sh, stride, n, dw, dh, filter, result.data(),
                      static_cast<std::ptrdiff_t>(row));
    return result;
}

SampleBuffer area_average(const unsigned char* src, int sw, int sh,
                                        std::ptrdiff_t stride, int n, int dw, int dh) {
    return reduce_image(src, sw, sh, stride, n, dw, dh, ReduceFilter::Box);
}

}  // namespace ovn::pdf
