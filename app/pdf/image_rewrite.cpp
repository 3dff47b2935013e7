#include "app/pdf/image_rewrite.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "app/pdf/jpeg.h"
#include "app/pdf/ordered_workers.h"
#include "app/pdf/resample.h"

namespace ovn::pdf {
namespace {

// ---- Where the pages draw their images ----

constexpr int MAX_SAVED_STATES = 256;
// Also bounds the recursion of walk_Do_form. A form nested deeper is skipped together with its
// images.
constexpr int MAX_FORM_DEPTH = 24;

// Plain data only: MuPDF calls the processor from C and unwinds it with
// longjmp on errors.
struct WalkState {
    pdf_document* doc = nullptr;
    pdf_obj* resources = nullptr;  // borrowed
    fz_matrix ctm = fz_identity;
    fz_matrix saved[MAX_SAVED_STATES];
    int depth = 0;
    int overflow = 0;  // q operators beyond MAX_SAVED_STATES
    // Object numbers of the forms being walked at this moment, outermost first. Only the first
    // form_depth entries are valid.
    int forms[MAX_FORM_DEPTH];
    int form_depth = 0;
    std::map<int, ImageResolution>* found = nullptr;
    // Set by record_use, because a C++ exception must not cross MuPDF's C frames.
    // image_resolutions checks it after each page and throws from there.
    bool out_of_memory = false;
};

// `super` must stay the first member: MuPDF allocates the block and hands back a pdf_processor
// pointer, which state_of casts to Walker.
struct Walker {
    pdf_processor super;
    WalkState* state;
};

WalkState& state_of(pdf_processor* proc) {
    return *reinterpret_cast<Walker*>(proc)->state;
}

// Once the stack is full, further q operators are only counted, so their matching Q operators
// reduce the count and leave the saved matrices alone. With 258 nested q, overflow reaches 2, and
// the first two Q do not change the matrix.
void walk_q(fz_context*, pdf_processor* proc) {
    WalkState& s = state_of(proc);
    if (s.depth < MAX_SAVED_STATES)
        s.saved[s.depth++] = s.ctm;
    else
        ++s.overflow;
}

// A Q without a matching q is ignored, so unbalanced content cannot read below the start of the
// array.
void walk_Q(fz_context*, pdf_processor* proc) {
    WalkState& s = state_of(proc);
    if (s.overflow > 0)
        --s.overflow;
    else if (s.depth > 0)
        s.ctm = s.saved[--s.depth];
}

void walk_cm(fz_context*, pdf_processor* proc, float a, float b, float c, float d, float e,
             float f) {
    WalkState& s = state_of(proc);
    // The new matrix goes on the left because it applies before the current one. Under a scale of
    // 2, a cm that translates by 10 moves things by 20 on the page.
    s.ctm = fz_concat(fz_make_matrix(a, b, c, d, e, f), s.ctm);
}

// An image fills the unit square, so the lengths of the matrix's two axis vectors are its drawn
// width and height in points, whatever the rotation. An image 1500 pixels wide drawn 360 points
// wide has 1500 * 72 / 360 = 300 dpi. It is noexcept because its callers are reached from C code.
void record_use(WalkState& s, int num, int width, int height) noexcept {
    const double sx = std::hypot(s.ctm.a, s.ctm.b);
    const double sy = std::hypot(s.ctm.c, s.ctm.d);
    // Written as negated comparisons so that a NaN length is rejected too. Near-zero lengths would
    // give meaningless, huge resolutions.
    if (!(sx > 1e-3) || !(sy > 1e-3) || width <= 0 || height <= 0)
        return;
    const double dpi_x = width * 72.0 / sx;
    const double dpi_y = height * 72.0 / sy;
    try {
        ImageResolution& r = (*s.found)[num];
        // A zero count marks an entry that operator[] has just created. Taking the minimum with
        // its initial 0 dpi would keep the result at 0. Each axis keeps its own minimum, so the
        // two values may come from different uses.
        if (r.uses == 0) {
            r.width = width;
            r.height = height;
            r.dpi_x = dpi_x;
            r.dpi_y = dpi_y;
        } else {
            r.dpi_x = std::min(r.dpi_x, dpi_x);
            r.dpi_y = std::min(r.dpi_y, dpi_y);
        }
        ++r.uses;
    } catch (const std::bad_alloc&) {
        s.out_of_memory = true;
    }
}

// The fz_image carries no object number, so the image is looked up again by name in the resources
// in force. pdf_dict_gets keeps the reference unresolved, which is what pdf_to_num needs; an image
// that is not an indirect object gives 0 and is skipped.
void walk_Do_image(fz_context* ctx, pdf_processor* proc, const char* name, fz_image*) {
    WalkState& s = state_of(proc);
    pdf_obj* xobjects = pdf_dict_get(ctx, s.resources, PDF_NAME(XObject));
    pdf_obj* image = pdf_dict_gets(ctx, xobjects, name);
    const int num = pdf_to_num(ctx, image);
    if (num <= 0)
        return;
    record_use(s, num, pdf_dict_get_int(ctx, image, PDF_NAME(Width)),
               pdf_dict_get_int(ctx, image, PDF_NAME(Height)));
}

void walk_Do_form(fz_context* ctx, pdf_processor* proc, const char*, pdf_obj* form,
                  pdf_obj* page_resources) {
    WalkState& s = state_of(proc);
    const int num = pdf_to_num(ctx, form);
    if (s.form_depth >= MAX_FORM_DEPTH)
        return;
    // The array holds only the chain of forms currently open, so a form drawn twice side by side
    // is walked both times, while a cycle through several forms is still cut.
    for (int i = 0; i < s.form_depth; ++i) {
        if (s.forms[i] == num)
            return;  // a form that draws itself
    }
    const fz_matrix ctm = s.ctm;
    pdf_obj* const resources = s.resources;
    const int depth = s.depth;
    const int overflow = s.overflow;
    // A form without resources of its own uses those of the page.
    pdf_obj* form_resources = pdf_xobject_resources(ctx, form);
    if (!form_resources)
        form_resources = page_resources;
    s.forms[s.form_depth++] = num;
    // The form's own matrix applies first, then the one in force where the form is drawn, so
    // images inside are measured at their size on the page.
    s.ctm = fz_concat(pdf_xobject_matrix(ctx, form), ctm);
    s.resources = form_resources;
    fz_try(ctx) {
        pdf_process_contents(ctx, proc, s.doc, form_resources, form, nullptr);
    }
    // Runs after an error as well. A form that stops halfway or leaves q and Q unbalanced would
    // otherwise shift the measurement of everything drawn after it.
    fz_always(ctx) {
        --s.form_depth;
        s.ctm = ctm;
        s.resources = resources;
        s.depth = depth;
        s.overflow = overflow;
    }
    fz_catch(ctx) {
        // A damaged form hides only its own images.
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            fz_rethrow(ctx);
    }
}

// Filter may be a single name or an array of names applied in turn. A missing entry has array
// length 0 and so gives false.
bool has_filter(fz_context* ctx, pdf_obj* filter, pdf_obj* name) {
    if (pdf_is_name(ctx, filter))
        return pdf_name_eq(ctx, filter, name);
    for (int i = 0; i < pdf_array_len(ctx, filter); ++i) {
        if (pdf_name_eq(ctx, pdf_array_get(ctx, filter, i), name))
            return true;
    }
    return false;
}

// True when the image may be turned into a JPEG at all (dictionary only).
bool rewritable(fz_context* ctx, pdf_obj* dict) {
    if (!pdf_is_stream(ctx, dict))
        return false;
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)), PDF_NAME(Image)))
        return false;
    if (pdf_dict_get_bool(ctx, dict, PDF_NAME(ImageMask)))
        return false;
    pdf_obj* filter = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
    if (has_filter(ctx, filter, PDF_NAME(JBIG2Decode)) ||
        has_filter(ctx, filter, PDF_NAME(CCITTFaxDecode)))
        return false;
    const bool jpx = has_filter(ctx, filter, PDF_NAME(JPXDecode));
    // JPEG 2000 data states its own bit depth and the dictionary entry is optional there, so the
    // test is left to the other formats.
    if (!jpx && pdf_dict_get_int(ctx, dict, PDF_NAME(BitsPerComponent)) == 1)
        return false;
    // A nonzero SMaskInData means the opacity is stored inside the JPEG 2000 data. A JPEG cannot
    // hold it, and it would be lost.
    if (jpx && pdf_dict_get_int(ctx, dict, PDF_NAME(SMaskInData)) != 0)
        return false;
    if (pdf_is_array(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Mask))))
        return false;  // colour-key masking needs exact sample values
    return true;
}

// Counts MuPDF's error and warning messages on one context while it
// lives (passing them on), so a decoder that recovered from damage shows.
class TroubleCounter {
public:
    // Saves the callbacks in place before installing its own, so messages can be passed on and the
    // destructor can put them back. The context holds a pointer to this object meanwhile, which is
    // why it cannot be copied.
    explicit TroubleCounter(fz_context* ctx) : ctx_(ctx) {
        fz_flush_warnings(ctx);  // a repeat of an earlier message would not be reported
        error_ = fz_error_callback(ctx, &error_user_);
        warning_ = fz_warning_callback(ctx, &warning_user_);
        fz_set_error_callback(ctx, on_error, this);
        fz_set_warning_callback(ctx, on_warning, this);
    }
    TroubleCounter(const TroubleCounter&) = delete;
    TroubleCounter& operator=(const TroubleCounter&) = delete;
    ~TroubleCounter() {
        // MuPDF holds back repeated warnings. Flushing before the callbacks are restored delivers
        // them while this object can still receive them.
        fz_flush_warnings(ctx_);
        fz_set_error_callback(ctx_, error_, error_user_);
        fz_set_warning_callback(ctx_, warning_, warning_user_);
    }
    int count() const { return count_; }

private:
    static void on_error(void* user, const char* message) {
        auto* self = static_cast<TroubleCounter*>(user);
        ++self->count_;
        if (self->error_)
            self->error_(self->error_user_, message);
    }
    static void on_warning(void* user, const char* message) {
        auto* self = static_cast<TroubleCounter*>(user);
        ++self->count_;
        if (self->warning_)
            self->warning_(self->warning_user_, message);
    }
    fz_context* ctx_;
    fz_error_cb* error_ = nullptr;
    void* error_user_ = nullptr;
    fz_warning_cb* warning_ = nullptr;
    void* warning_user_ = nullptr;
    int count_ = 0;
};

// Size of the stream as it lies in the file, with its filters still applied. A new JPEG has to
// beat this number to be worth storing.
size_t stored_size(fz_context* ctx, pdf_document* pdf, int object) {
    auto raw = own<BufferPtr>(
        ctx, call(ctx, [&](fz_context* c) { return pdf_load_raw_stream_number(c, pdf, object); }));
    return call(ctx, [&](fz_context* c) { return fz_buffer_storage(c, raw.get(), nullptr); });
}

// A grey or colour JPEG decoded by libjpeg at the smallest n/8 scale that
// still covers the new size, then reduced: faster than a full decode.
// False when the image is of another kind or its data is damaged (the
// general path takes it); otherwise `result` is the outcome.
bool reencode_jpeg(fz_context* ctx, fz_image* image, const ImageJob& job, int quality,
                   pdf_document* pdf, int object, std::optional<RewrittenImage>& result) {
    // Colour keys, decode arrays and masks change the meaning of the samples, and this path reads
    // the JPEG without going through MuPDF's image decoding. Such images are left to the general
    // path.
    if (image->use_colorkey || image->use_decode || image->imagemask || image->bpc != 8 ||
        (image->n != 1 && image->n != 3))
        return false;
    const enum fz_colorspace_type type = fz_colorspace_type(ctx, image->colorspace);
    if (type != FZ_COLORSPACE_RGB && type != FZ_COLORSPACE_GRAY)
        return false;
    fz_compressed_buffer* compressed = fz_compressed_image_buffer(ctx, image);
    if (!compressed || compressed->params.type != FZ_IMAGE_JPEG || !compressed->buffer)
        return false;
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, compressed->buffer, &data);
    const auto decoded =
        decode_jpeg_scaled(std::string_view(reinterpret_cast<const char*>(data), len), job.width,
                           job.height, compressed->params.u.jpeg.color_transform);
    // A JPEG may disagree with its dictionary. If even the full-size decode is smaller than the
    // job asks for, or the component count differs, the general path decides.
    if (!decoded || decoded->width < job.width || decoded->height < job.height ||
        decoded->components != image->n)
        return false;
    const int n = decoded->components;
    RewrittenImage out;
    out.width = job.width;
    out.height = job.height;
    out.components = n;
    JpegSamples s;
    SampleBuffer reduced;
    // The n/8 scales rarely hit the wanted size exactly, so a reduction usually follows. Without
    // one the decoded samples are encoded directly and `reduced` stays empty. Both buffers live
    // until encode_jpeg has finished, as `s` only points into them.
    if (decoded->width != job.width || decoded->height != job.height) {
        reduced = reduce_image(decoded->samples.data(), decoded->width, decoded->height,
                               static_cast<std::ptrdiff_t>(decoded->width) * n, n, job.width,
                               job.height, ReduceFilter::Mitchell);
        s.data = reduced.data();
    } else {
        s.data = decoded->samples.data();
    }
    s.width = job.width;
    s.height = job.height;
    s.components = n;
    s.stride = static_cast<std::ptrdiff_t>(job.width) * n;
    out.jpeg = encode_jpeg(s, quality);
    // Either way the function returns true, so an empty result ends the work on this image and the
    // general path is not tried.
    if (out.jpeg.size() < stored_size(ctx, pdf, object))
        result = std::move(out);
    else
        result.reset();  // not smaller: the original stays
    return true;
}

}  // namespace

std::map<int, ImageResolution> image_resolutions(const Document& doc) {
    fz_context* ctx = doc.ctx();
    pdf_document* pdf = doc.pdf();
    std::map<int, ImageResolution> found;
    if (!pdf)
        return found;
    const int pages = doc.page_count();
    // Created before the processor and so destroyed after it: the processor keeps a raw pointer to
    // this state.
    auto state = std::make_unique<WalkState>();
    state->doc = pdf;
    state->found = &found;
    auto proc = own<ProcessorPtr>(
        ctx, call(ctx, [&](fz_context* c) {
            return static_cast<pdf_processor*>(pdf_new_processor(c, sizeof(Walker)));
        }));
    auto* walker = reinterpret_cast<Walker*>(proc.get());
    walker->state = state.get();
    // Only the operators that affect the matrix or draw XObjects get a handler. pdf_new_processor
    // zeroes the block, and MuPDF skips operators whose handler is null.
    walker->super.op_q = walk_q;
    walker->super.op_Q = walk_Q;
    walker->super.op_cm = walk_cm;
    walker->super.op_Do_image = walk_Do_image;
    walker->super.op_Do_form = walk_Do_form;
    WalkState* s = state.get();
    pdf_processor* p = proc.get();
    for (int i = 0; i < pages; ++i) {
        try {
            call(ctx, [&](fz_context* c) {
                pdf_obj* page = pdf_lookup_page_obj(c, pdf, i);
                pdf_obj* resources = pdf_dict_get_inheritable(c, page, PDF_NAME(Resources));
                pdf_obj* contents = pdf_dict_get(c, page, PDF_NAME(Contents));
                // One state serves all pages, so everything a page can change is reset. A page
                // that failed or left q operators open does not affect the next one.
                s->resources = resources;
                s->ctm = fz_identity;
                s->depth = 0;
                s->overflow = 0;
                s->form_depth = 0;
                pdf_process_contents(c, p, pdf, resources, contents, nullptr);
            });
        } catch (const PdfError& e) {
            // Running out of memory must not pass for a damaged page, as the map would then
            // silently lack images.
            if (e.code() == FZ_ERROR_MEMORY)
                throw;
            // A page that cannot be read draws nothing we can measure.
        }
        if (s->out_of_memory)
            throw std::bad_alloc();
    }
    call(ctx, [&](fz_context* c) { pdf_close_processor(c, p); });
    return found;
}

std::vector<ImageJob> plan_image_rewrite(const Document& doc,
                                         const std::map<int, ImageResolution>& resolutions,
                                         const ImageRewrite& rewrite) {
    fz_context* ctx = doc.ctx();
    pdf_document* pdf = doc.pdf();
    std::vector<ImageJob> jobs;
    if (!pdf)
        return jobs;
    for (const auto& [num, r] : resolutions) {
        // The lower axis decides, so neither axis is reduced below the target. At 600 by 300 dpi
        // with a target of 150, the scale is 150 / 300 = 0.5 and the result has 300 by 150 dpi.
        const double effective = std::min(r.dpi_x, r.dpi_y);
        if (!(effective > rewrite.threshold_dpi) || rewrite.target_dpi <= 0)
            continue;
        const double scale = rewrite.target_dpi / effective;
        // Rounding could give 0 for a thin strip: 2 pixels at a scale of 0.1 make 0.2. At least
        // one pixel is kept.
        const int w = std::max(1, static_cast<int>(std::lround(r.width * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(r.height * scale)));
        // Nothing would shrink when the target lies at or above the effective resolution, or so
        // close below it that rounding restores the old size.
        if (w >= r.width && h >= r.height)
            continue;
        bool ok = false;
        try {
            auto obj = own<ObjPtr>(
                ctx, call(ctx, [&](fz_context* c) { return pdf_new_indirect(c, pdf, num, 0); }));
            ok = call(ctx, [&](fz_context* c) { return rewritable(c, obj.get()); });
        } catch (const PdfError&) {
            ok = false;  // an object that cannot be read stays as it is
        }
        if (!ok)
            continue;
        ImageJob job;
        job.object = num;
        job.width = w;
        job.height = h;
        // Four bytes a pixel cover the widest case accepted, CMYK at 8 bits. A 3000 by 2000 image
        // counts as 24,000,000 bytes. The cast comes first so the product is formed in 64 bits.
        job.decoded_bytes = static_cast<long long>(r.width) * r.height * 4;
        jobs.push_back(job);
    }
    return jobs;
}

namespace {

// Decodes job.object from `doc` (any open copy of the document), resamples
// it with a Mitchell filter to the job's size and encodes it as JPEG at
// `quality` in its own colour space (never turned grey). Nothing when the
// image cannot be decoded, has an alpha channel or a colour space of other
// than 1, 3 or 4 components, or when the result is not smaller than the
// stored stream. Throws PdfError only for a failure of the document itself
// (memory).
std::optional<RewrittenImage> reencode_image(const Document& doc, const ImageJob& job,
                                             int quality) {
    fz_context* ctx = doc.ctx();
    pdf_document* pdf = doc.pdf();
    if (!pdf)
        return std::nullopt;
    try {
        // Watches the decoding below. MuPDF often repairs damaged data and only reports a message,
        // so a returned pixmap alone does not prove that the image was intact.
        TroubleCounter trouble(ctx);
        auto obj = own<ObjPtr>(
            ctx, call(ctx, [&](fz_context* c) { return pdf_new_indirect(c, pdf, job.object, 0); }));
        auto image = own<ImagePtr>(
            ctx, call(ctx, [&](fz_context* c) { return pdf_load_image(c, pdf, obj.get()); }));
        std::optional<RewrittenImage> fast;
        if (reencode_jpeg(ctx, image.get(), job, quality, pdf, job.object, fast))
            return fast;
        // Asking for the final size lets MuPDF decode at a power-of-two
        // reduction (JPEG's own scaled decoding) when that is still larger.
        fz_matrix want = fz_scale(static_cast<float>(job.width), static_cast<float>(job.height));
        // No colour space or subarea restricts the result. The pixmap may still be larger than the
        // job's size, so the reduction below does the rest.
        auto pix = own<PixmapPtr>(ctx, call(ctx, [&](fz_context* c) {
                                      int w = 0, h = 0;
                                      return fz_get_pixmap_from_image(c, image.get(), nullptr,
                                                                      &want, &w, &h);
                                  }));
        if (trouble.count() > 0)
            return std::nullopt;  // damaged data: what a reader shows of it is not ours to fix
        fz_pixmap* p = pix.get();
        const int n = fz_pixmap_components(ctx, p);
        if (fz_pixmap_alpha(ctx, p) || fz_pixmap_spots(ctx, p) || (n != 1 && n != 3 && n != 4))
            return std::nullopt;
        const int pw = fz_pixmap_width(ctx, p);
        const int ph = fz_pixmap_height(ctx, p);
        RewrittenImage out;
        out.components = n;
        JpegSamples s;
        SampleBuffer reduced;
        // One side may already be small enough while the other is not. Taking the minimum per axis
        // avoids enlarging: a pixmap of 1000 by 400 with a job of 500 by 450 becomes 500 by 400.
        if (pw > job.width || ph > job.height) {
            out.width = std::min(pw, job.width);
            out.height = std::min(ph, job.height);
            reduced = reduce_image(fz_pixmap_samples(ctx, p), pw, ph, fz_pixmap_stride(ctx, p), n,
                                   out.width, out.height, ReduceFilter::Mitchell);
            s.data = reduced.data();
            s.stride = static_cast<std::ptrdiff_t>(out.width) * n;
        } else {
            out.width = pw;
            out.height = ph;
            s.data = fz_pixmap_samples(ctx, p);
            s.stride = fz_pixmap_stride(ctx, p);
        }
        s.width = out.width;
        s.height = out.height;
        s.components = n;
        pix.reset();
        out.jpeg = encode_jpeg(s, quality);
        if (out.jpeg.size() >= stored_size(ctx, pdf, job.object))
            return std::nullopt;
        return out;
    } catch (const PdfError&) {
        return std::nullopt;  // a damaged image stays as it is
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // too large to decode here: it stays as it is
    }
}

}  // namespace

namespace {

// Puts a re-encoded stream in place of image `object` of `doc`: new data,
// size, 8 bits, an indexed colour space replaced by its base, decode array
// and filter parameters dropped. Other entries (a soft mask among them)
// stay. Throws PdfError.
void apply_rewritten_image(const Document& doc, int object, const RewrittenImage& image) {
    fz_context* ctx = doc.ctx();
    pdf_document* pdf = doc.pdf();
    if (!pdf)
        throw PdfError("Not a PDF document");
    BufferPtr data = buffer_from_bytes(ctx, image.jpeg);
    auto ref = own<ObjPtr>(
        ctx, call(ctx, [&](fz_context* c) { return pdf_new_indirect(c, pdf, object, 0); }));
    pdf_obj* dict = ref.get();
    // The final 1 tells MuPDF that the bytes are already encoded, so the entries describing them
    // have to be set by hand below.
    call(ctx, [&](fz_context* c) { pdf_update_stream(c, pdf, dict, data.get(), 1); });
    // The colour space the samples are in now: an indexed one's base.
    pdf_obj* cs = call(ctx, [&](fz_context* c) {
        pdf_obj* v = pdf_dict_get(c, dict, PDF_NAME(ColorSpace));
        if (pdf_is_array(c, v) && (pdf_name_eq(c, pdf_array_get(c, v, 0), PDF_NAME(Indexed)) ||
                                   pdf_name_eq(c, pdf_array_get(c, v, 0), PDF_NAME(I))))
            v = pdf_array_get(c, v, 1);
        return v;
    });
    // Stays 0 when the colour space is missing or cannot be loaded. That matches no component
    // count, so a device colour space is chosen by the number of components.
    int cs_n = 0;
    if (cs) {
        try {
            auto loaded = own<ColorspacePtr>(
                ctx, call(ctx, [&](fz_context* c) { return pdf_load_colorspace(c, cs); }));
            cs_n = fz_colorspace_n(ctx, loaded.get());
        } catch (const PdfError&) {
            cs_n = 0;
        }
    }
    call(ctx, [&](fz_context* c) {
        // Keeping the original space, such as an ICC profile, preserves the colours. For an
        // indexed space with an RGB base the samples have 3 components and the base has 3, so the
        // base replaces the whole array.
        if (cs && cs_n == image.components)
            pdf_dict_put(c, dict, PDF_NAME(ColorSpace), cs);
        else
            pdf_dict_put(c, dict, PDF_NAME(ColorSpace),
                         image.components == 1   ? PDF_NAME(DeviceGray)
                         : image.components == 4 ? PDF_NAME(DeviceCMYK)
                                                 : PDF_NAME(DeviceRGB));
        pdf_dict_put_int(c, dict, PDF_NAME(Width), image.width);
        pdf_dict_put_int(c, dict, PDF_NAME(Height), image.height);
        pdf_dict_put_int(c, dict, PDF_NAME(BitsPerComponent), 8);
        // The dictionary must describe the new bytes alone. Old filter parameters or a decode
        // array left behind would be applied to the JPEG and distort it.
        pdf_dict_put(c, dict, PDF_NAME(Filter), PDF_NAME(DCTDecode));
        pdf_dict_del(c, dict, PDF_NAME(DecodeParms));
        pdf_dict_del(c, dict, PDF_NAME(Decode));
        pdf_dict_del(c, dict, PDF_NAME(SMaskInData));
    });
}

}  // namespace

int rewrite_images(const Document& doc, const std::filesystem::path& path,
                   const std::map<int, ImageResolution>& resolutions, const ImageRewrite& rewrite,
                   const RewriteWork& work) {
    std::vector<ImageJob> jobs = plan_image_rewrite(doc, resolutions, rewrite);
    // An image that alone needs more memory than the budget is not decoded.
    if (work.memory_budget > 0)
        std::erase_if(jobs,
                      [&](const ImageJob& j) { return j.decoded_bytes > work.memory_budget; });
    if (jobs.empty())
        return 0;
    // The largest remaining job is what the worker count is checked against, since any worker may
    // be handed it. The count is also capped by the number of jobs: a maximum of 8 with 3 jobs
    // asks for 3.
    long long largest = 0;
    for (const ImageJob& j : jobs)
        largest = std::max(largest, j.decoded_bytes);
    const int workers = workers_within_budget(
        std::min(work.max_workers, static_cast<int>(jobs.size())), largest, work.memory_budget);
    const int quality = rewrite.quality;
    const bool empty_store = work.empty_store;
    using Result = std::optional<RewrittenImage>;
    std::function<std::function<Result(int)>()> make_job = [&]() -> std::function<Result(int)> {
        // One worker reads the document being rewritten: each image is read
        // before it is replaced. More workers open their own copies.
        std::shared_ptr<Document> own_copy;
        // A shared pointer, because std::function needs a copyable callable. The returned job
        // captures it, which keeps the copy open as long as the job function exists; `source`
        // alone would not.
        if (workers > 1)
            own_copy = std::make_shared<Document>(Document::open(path));
        const Document* source = own_copy ? own_copy.get() : &doc;
        return [own_copy, source, &jobs, quality, empty_store](int i) {
            Result r = reencode_image(*source, jobs[static_cast<size_t>(i)], quality);
            // Drops what decoding left in the store of the context that was used, so cached images
            // do not pile up beyond the budgeted memory.
            if (empty_store)
                fz_empty_store(source->ctx());
            return r;
        };
    };
    int replaced = 0;
    // Workers only produce results. The callback is the one place here that changes `doc`, and an
    // empty result leaves its image untouched and uncounted.
    run_jobs_in_order<Result>(
        static_cast<int>(jobs.size()), workers, make_job, [&](int i, Result& r) {
            if (r) {
                apply_rewritten_image(doc, jobs[static_cast<size_t>(i)].object, *r);
                ++replaced;
            }
            return true;
        });
    return replaced;
}

}  // namespace ovn::pdf
