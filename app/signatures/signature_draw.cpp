/*
 * Puts a signature PNG on pages of an output PDF as one image object that the pages share. A
 * drawing call checks the record, settles the width, fetches the embedded picture (decoding and
 * adding it on first use), enters it in the page's resources under an unused name and appends a
 * content stream that paints it. Two caches held by the session carry the state: embedded pictures
 * by path, and the pages drawn on so far, which page_signed reads. A page enters the second only
 * after its stream is appended, so a drawing that throws leaves it unmarked.
 */
#include "app/signatures/signature_draw.h"

#include <set>
#include <zlib.h>

#include <cmath>
#include <map>
#include <string>
#include <system_error>

#include "app/pdf/handles.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_util.h"
#include "app/signatures/png_decode.h"
#include "app/signatures/shown_frame.h"

namespace ovn::signatures {
namespace {

namespace fs = std::filesystem;
using pdfedit::EditSession;
using pdfedit::PdfPage;
using pdfedit::fixed;

// The pictures embedded in one output document, by absolute path.
struct PngXObjectCache {
    struct Entry {
        int width = 0;
        int height = 0;
        pdf::ObjPtr image;
    };
    // References handed out by embedded() point into this map; std::map keeps them valid while
    // further pictures are added.
    std::map<std::string, Entry> entries;
};

std::string deflated(const std::vector<std::uint8_t>& data) {
    // compressBound gives the worst-case length; compress2 then sets size to the length really
    // used and the resize cuts the rest.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, data.data(),
                  static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw pdf::PdfError("Cannot compress the signature picture");
    out.resize(size);
    return out;
}

// One image XObject of the output document, its data already deflated.
pdf::ObjPtr add_image_object(fz_context* ctx, pdf_document* doc, int w, int h, bool rgb,
                             const std::string& data, pdf_obj* smask) {
    pdf::BufferPtr buf = pdf::buffer_from_bytes(ctx, data);
    auto dict = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                          return pdf_new_dict(c, doc, 8);
                                      }));
    pdf_obj* d = dict.get();
    fz_buffer* b = buf.get();
    pdf::call(ctx, [&](fz_context* c) {
        pdf_dict_put(c, d, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(c, d, PDF_NAME(Subtype), PDF_NAME(Image));
        pdf_dict_put_int(c, d, PDF_NAME(Width), w);
        pdf_dict_put_int(c, d, PDF_NAME(Height), h);
        pdf_dict_put(c, d, PDF_NAME(ColorSpace), rgb ? PDF_NAME(DeviceRGB) : PDF_NAME(DeviceGray));
        pdf_dict_put_int(c, d, PDF_NAME(BitsPerComponent), 8);
        pdf_dict_put(c, d, PDF_NAME(Filter), PDF_NAME(FlateDecode));
        if (smask)
            pdf_dict_put(c, d, PDF_NAME(SMask), smask);
    });
    // The last argument, 1, tells MuPDF the bytes are already compressed, so they are stored as
    // given and must match the FlateDecode filter set above.
    return pdf::own<pdf::ObjPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_add_stream(c, doc, b, d, 1); }));
}

const PngXObjectCache::Entry& embedded(EditSession& session, const fs::path& path) {
    auto& cache = session.cache<PngXObjectCache>();
    std::error_code ec;
    // Absolute and normalised, so that a/../sig.png and sig.png share one entry. A path is decoded
    // once per session: a file replaced later under the same path still draws the first picture.
    const std::string key = fs::absolute(path, ec).lexically_normal().string();
    auto it = cache.entries.find(key);
    if (it != cache.entries.end())
        return it->second;
    DecodedImage img;
    // Both failures of the decoder leave as SignatureError with a message for the operator; a
    // PdfError from compressing or adding the objects further down passes through unchanged.
    try {
        img = png_decode(path);
    } catch (const PngError&) {
        throw SignatureError("The signature / seal image " + path.filename().string() +
                             " cannot be read as a picture, so the bid cannot be signed. Please "
                             "select the Signature / Seal PNG again.");
    } catch (const std::system_error&) {
        throw SignatureError("The signature / seal image " + path.filename().string() +
                             " cannot be read, so the bid cannot be signed. Please select the "
                             "Signature / Seal PNG again.");
    }
    fz_context* ctx = pdf::context();
    pdf_document* doc = session.document();
    // The mask goes first because the colour image's dictionary must refer to it; that dictionary
    // keeps its own hold on the mask once this local one is dropped.
    pdf::ObjPtr mask = add_image_object(ctx, doc, img.width, img.height, false,
                                        deflated(img.alpha), nullptr);
    PngXObjectCache::Entry entry;
    entry.width = img.width;
    entry.height = img.height;
    entry.image =
        add_image_object(ctx, doc, img.width, img.height, true, deflated(img.rgb), mask.get());
    return cache.entries.emplace(key, std::move(entry)).first->second;
}

// "OVNIMG" + (entries + 1), or the next number the page does not use yet:
// a name already there belongs to a picture of the page's own.
std::string image_name(fz_context* ctx, pdf_obj* xobjects) {
    // With two pictures present the search starts at OVNIMG3 and moves to OVNIMG4 if that is
    // taken. Overwriting a used name would change what the page's existing content paints.
    int n = pdf::call(ctx, [&](fz_context* c) { return pdf_dict_len(c, xobjects); }) + 1;
    for (;; ++n) {
        const std::string name = "OVNIMG" + std::to_string(n);
        const bool taken = pdf::call(ctx, [&](fz_context* c) {
            return pdf_dict_gets(c, xobjects, name.c_str()) != nullptr;
        });
        if (!taken)
            return name;
    }
}

// The pages of one output that carry a signature drawn in its session.
struct SignedPages {
    std::set<std::pair<const pdf_document*, const pdf_obj*>> pages;
};

}  // namespace

bool page_signed(EditSession& session, const PdfPage& page) {
    return session.cache<SignedPages>().pages.count(pdfedit::page_identity(page)) > 0;
}

SignatureSize signature_size(const SignatureAsset& sig) {
    double ow = sig.width, oh = sig.height;
    // A zero or non-finite side is replaced alone, keeping the other; a negative side resets both
    // to the default.
    if (!std::isfinite(ow) || ow == 0)
        ow = DEFAULT_SIGNATURE_PIXEL_WIDTH;
    if (!std::isfinite(oh) || oh == 0)
        oh = DEFAULT_SIGNATURE_PIXEL_HEIGHT;
    if (ow <= 0 || oh <= 0) {
        ow = DEFAULT_SIGNATURE_PIXEL_WIDTH;
        oh = DEFAULT_SIGNATURE_PIXEL_HEIGHT;
    }
    // The tighter limit wins: 400 x 160 pixels give min(0.3375, 0.405), so 135 x 54 points, while
    // 200 x 200 give min(0.675, 0.324), so 64.8 x 64.8.
    const double scale =
        std::min(STANDARD_SIGNATURE_WIDTH / ow, STANDARD_SIGNATURE_MAX_HEIGHT / oh);
    return SignatureSize{ow * scale, oh * scale};
}

namespace {

// Draws the PNG at `path` `width` points wide, its height following the
// pixel ratio. The picture is decoded and embedded once per session. Throws
// SignatureError when the file is missing or cannot be decoded (a bid must
// not go out unsigned), PdfError when the document cannot take it.
void add_png(EditSession& session, const PdfPage& page, const fs::path& path, double x, double y,
             double width) {
    std::error_code ec;
    // Tested on each call, even when the picture is already embedded, so a file that vanishes
    // midway stops the next page.
    if (path.empty() || !fs::exists(path, ec))
        throw SignatureError("The signature / seal image " + path.filename().string() +
                             " is missing, so the bid cannot be signed. Please select the "
                             "Signature / Seal PNG again.");
    const PngXObjectCache::Entry& img = embedded(session, path);
    fz_context* ctx = pdf::context();
    pdf_obj* xobjects = pdfedit::dict_resource(page, "XObject");
    const std::string name = image_name(ctx, xobjects);
    pdf_obj* ref = img.image.get();
    pdf::call(ctx, [&](fz_context* c) { pdf_dict_puts(c, xobjects, name.c_str(), ref); });

    // The height follows the decoded pixels, not the record: 400 x 160 at width 135 gives 54. The
    // max keeps a zero width from dividing.
    const double height = width * img.height / std::max(1, img.width);
    std::string cm;
    const ShownFrame frame = shown_frame(page);
    // An image fills the unit square, so cm carries its width and height as two axis vectors.
    // Unrotated, 135 x 54 gives 135 0 0 54; on a quarter turn the width lands in the second number
    // and the height in the third.
    if (frame.rotation == 0) {
        cm = fixed(width, 2) + " 0 0 " + fixed(height, 2);
    } else {
        // Turned with the page, so it stands upright where it is shown.
        const fz_point across = fz_transform_vector(fz_make_point(1, 0), frame.shown_to_user);
        const fz_point up = fz_transform_vector(fz_make_point(0, 1), frame.shown_to_user);
        cm = fixed(width * across.x, 2) + " " + fixed(width * across.y, 2) + " " +
             fixed(height * up.x, 2) + " " + fixed(height * up.y, 2);
    }
    pdfedit::append_stream(session, page,
                           "q " + cm + " " + fixed(x, 2) + " " + fixed(y, 2) + " cm /" + name +
                               " Do Q\n");
    session.cache<SignedPages>().pages.insert(pdfedit::page_identity(page));
}

}  // namespace

bool add_signature(EditSession& session, const PdfPage& page, const SignatureAsset* sig, double x,
                   double y) {
    if (!sig || sig->kind != "png")
        return false;
    add_png(session, page, sig->path, x, y, signature_size(*sig).width);
    return true;
}

bool add_signature_with_width(EditSession& session, const PdfPage& page,
                              const SignatureAsset* sig, double x, double y, double width) {
    // Written as !(width > 0) so that NaN is turned away too.
    if (!sig || sig->kind != "png" || !(width > 0))
        return false;
    add_png(session, page, sig->path, x, y, width);
    return true;
}

}  // namespace ovn::signatures
