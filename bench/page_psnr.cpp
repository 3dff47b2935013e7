// ovn-page-psnr REFERENCE.pdf TEST.pdf [DPI] [STEP]
// Renders every STEP-th page of both files at DPI (default 100, every page)
// and prints the peak signal-to-noise ratio of TEST against REFERENCE over
// all rendered RGB samples, in dB. A visual-quality figure for the size
// benchmark; pages of different sizes count as maximal error.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/pdf/document.h"
#include "app/pdf/render.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ovn-page-psnr REFERENCE.pdf TEST.pdf [DPI] [STEP]\n");
        return 2;
    }
    const float dpi = argc > 3 ? std::strtof(argv[3], nullptr) : 100.0f;
    const int step = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
    try {
        using namespace ovn::pdf;
        Document ref = Document::open(argv[1]);
        Document test = Document::open(argv[2]);
        const int pages = std::min(ref.page_count(), test.page_count());
        double squared = 0, samples = 0;
        for (int p = 0; p < pages; p += step) {
            PixmapPtr a = render_page(ref, p, dpi / 72.0f);
            PixmapPtr b = render_page(test, p, dpi / 72.0f);
            fz_context* ctx = ref.ctx();
            const int w = fz_pixmap_width(ctx, a.get()), h = fz_pixmap_height(ctx, a.get());
            const double n = 3.0 * w * h;
            if (w != fz_pixmap_width(ctx, b.get()) || h != fz_pixmap_height(ctx, b.get())) {
                squared += 255.0 * 255.0 * n;
                samples += n;
                continue;
            }
            const unsigned char* sa = fz_pixmap_samples(ctx, a.get());
            const unsigned char* sb = fz_pixmap_samples(ctx, b.get());
            const ptrdiff_t stride = fz_pixmap_stride(ctx, a.get());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < 3 * w; ++x) {
                    const double d = sa[y * stride + x] - sb[y * stride + x];
                    squared += d * d;
                }
            samples += n;
        }
        const double mse = samples > 0 ? squared / samples : 0;
        std::printf("%.2f\n", mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovn-page-psnr: %s\n", e.what());
        return 1;
    }
}
