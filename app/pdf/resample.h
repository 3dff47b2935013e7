#pragma once

// Reduction of 8-bit image samples with a separable filter whose support
// grows with the reduction, so nothing aliases whatever the ratio.

#include <cstddef>
#include <vector>

#include "app/pdf/sample_buffer.h"

namespace ovn::pdf {

enum class ReduceFilter {
    Box,       // area average: each source pixel weighted by the share it covers
    Triangle,  // tent over two output pixels: smooth at ratios near 1
    Mitchell,  // Mitchell-Netravali cubic (B = C = 1/3): sharper, no ringing to speak of
};

// Samples of `src` (sw x sh pixels of n components, rows `stride` bytes
// apart) reduced to dw x dh pixels, rows packed. dw <= sw and dh <= sh;
// never throws but std::bad_alloc.
SampleBuffer reduce_image(const unsigned char* src, int sw, int sh,
                                        std::ptrdiff_t stride, int n, int dw, int dh,
                                        ReduceFilter filter);

// The same written to `dst`, rows `dst_stride` bytes apart, for callers
// that keep one buffer from image to image.
void reduce_image_into(const unsigned char* src, int sw, int sh, std::ptrdiff_t stride, int n,
                       int dw, int dh, ReduceFilter filter, unsigned char* dst,
                       std::ptrdiff_t dst_stride);

// reduce_image with ReduceFilter::Box.
SampleBuffer area_average(const unsigned char* src, int sw, int sh,
                                        std::ptrdiff_t stride, int n, int dw, int dh);

namespace detail {
// Whether the reduction may use the processor's vector instructions where
// it has them (the bytes are the same either way); tests turn it off to
// compare.
extern bool reduce_may_use_simd;
}  // namespace detail

}  // namespace ovn::pdf
