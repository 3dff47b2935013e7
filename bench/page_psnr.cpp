// ovn-page-psnr REFERENCE.pdf TEST.pdf [DPI] [STEP] [SUPERSAMPLE]
// Renders every STEP-th page of both files at DPI x SUPERSAMPLE (defaults
// 100 dpi, every page, 3), averages SUPERSAMPLE x SUPERSAMPLE blocks down
// to DPI and prints the peak signal-to-noise ratio of TEST against
// REFERENCE over all RGB samples, in dB. A visual-quality figure for the
// size benchmark. The supersampling keeps the figure free of the phase of
// the renderer's image scaling, which otherwise favours pictures whose
// resolution divides the source's; pages of different sizes count as
// maximal error.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "app/pdf/document.h"
#include "app/pdf/render.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ovn-page-psnr REFERENCE.pdf TEST.pdf [DPI] [STEP]\n");
        return 2;
    }
    const float dpi = argc > 3 ? std::strtof(argv[3], nullptr) : 100.0f;
    const int step = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
    const int ss = argc > 5 ? std::max(1, std::atoi(argv[5])) : 3;
    try {
        using namespace ovn::pdf;
        Document ref = Document::open(argv[1]);
        Document test = Document::open(argv[2]);
        const int pages = std::min(ref.page_count(), test.page_count());
        double squared = 0, samples = 0;
        // Box average of ss x ss blocks: whole blocks only.
        auto reduce = [&](fz_context* ctx, fz_pixmap* pix, int& w, int& h) {
            const int pw = fz_pixmap_width(ctx, pix), ph = fz_pixmap_height(ctx, pix);
            w = pw / ss;
            h = ph / ss;
            std::vector<double> out(static_cast<size_t>(w) * h * 3);
            const unsigned char* s = fz_pixmap_samples(ctx, pix);
            const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
            for (int y = 0; y < h * ss; ++y)
                for (int x = 0; x < w * ss; ++x)
                    for (int c = 0; c < 3; ++c)
                        out[(static_cast<size_t>(y / ss) * w + x / ss) * 3 + c] += s[y * stride + x * 3 + c];
            for (double& v : out)
                v /= ss * ss;
            return out;
        };
        for (int p = 0; p < pages; p += step) {
            PixmapPtr a = render_page(ref, p, dpi * ss / 72.0f);
            PixmapPtr b = render_page(test, p, dpi * ss / 72.0f);
            fz_context* ctx = ref.ctx();
            int wa, ha, wb, hb;
            const std::vector<double> ra = reduce(ctx, a.get(), wa, ha);
            const std::vector<double> rb = reduce(ctx, b.get(), wb, hb);
            const double n = 3.0 * wa * ha;
            if (wa != wb || ha != hb) {
                squared += 255.0 * 255.0 * n;
                samples += n;
                continue;
            }
            for (size_t i = 0; i < ra.size(); ++i) {
                const double d = ra[i] - rb[i];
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
