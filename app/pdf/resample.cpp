/*
 * Shrinks images in two passes, across and then down, with weights worked out beforehand for each
 * axis. taps lists which source pixels feed an output pixel and how strongly; filter_across_any
 * applies the horizontal list to one source row, and reduce_image_into blends the filtered rows by
 * the vertical list. Filtered rows stay as floats in a small ring, so neighbouring output rows can
 * share them and rounding to bytes happens once, at the end. Sizes must be positive and no output
 * side may exceed its source side.
 */
#include "app/pdf/resample.h"

#include <algorithm>
#include <cmath>

namespace ovn::pdf {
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
    // Other component counts are summed straight from the bytes, without using `line`.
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

}  // namespace

void reduce_image_into(const unsigned char* src, int sw, int sh, std::ptrdiff_t stride, int n,
                       int dw, int dh, ReduceFilter filter, unsigned char* out,
                       std::ptrdiff_t out_stride) {
    const Taps tx = taps(sw, dw, filter);
    const Taps ty = taps(sh, dh, filter);
    const size_t row = static_cast<size_t>(dw) * static_cast<size_t>(n);
    // Source rows filtered across, in a ring: an output row needs at most
    // `ring` consecutive ones and they are asked for in rising order.
    int ring = 1;
    // The ring is as tall as the largest vertical tap count, so the rows of one output row never
    // share a slot.
    for (int c : ty.count)
        ring = std::max(ring, c);
    std::vector<float> rows(row * static_cast<size_t>(ring));
    // No row has the number -1, so each slot is filled on first use.
    std::vector<int> held(static_cast<size_t>(ring), -1);  // source row in each slot
    std::vector<float> acc(row);
    // Four floats per pixel at least, because RGB is widened to four.
    std::vector<float> line(static_cast<size_t>(sw) * static_cast<size_t>(std::max(n, 4)));
    for (int oy = 0; oy < dh; ++oy) {
        const size_t o = static_cast<size_t>(oy);
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* w = &ty.weight[static_cast<size_t>(ty.offset[o])];
        for (int k = 0; k < ty.count[o]; ++k) {
            const int sy = ty.first[o] + k;
            // With 5 rows reduced to 2 by Box the ring is 3: output 0 fills slots 0, 1, 2 with
            // rows 0, 1, 2. Output 1 finds row 2 still in slot 2 and filters just rows 3 and 4
            // into slots 0 and 1.
            const size_t slot = static_cast<size_t>(sy % ring);
            float* r = &rows[slot * row];
            if (held[slot] != sy) {
                filter_across_any(src + static_cast<std::ptrdiff_t>(sy) * stride, line.data(), sw,
                                  tx, dw, n, r);
                held[slot] = sy;
            }
            const float wy = w[k];
            for (size_t i = 0; i < row; ++i)
                acc[i] += wy * r[i];
        }
        unsigned char* dst = out + out_stride * oy;
        // Adding 0.5 before the cast rounds to nearest, and the clamp must precede the cast
        // because converting an out-of-range float to a byte is undefined: 99.6 becomes 100, -3
        // becomes 0.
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
