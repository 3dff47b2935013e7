#pragma once

// Owners of MuPDF handles. Each deleter carries the context the handle was
// made on (the owning thread's), so the handle is dropped there. Dropping
// never throws.

#include <memory>
#include <string>

#include "app/pdf/context.h"

namespace ovn::pdf {

template <class T, void (*Drop)(fz_context*, T*)>
struct Dropper {
    fz_context* ctx = nullptr;
    void operator()(T* p) const noexcept {
        if (p)
            Drop(ctx, p);
    }
};

template <class T, void (*Drop)(fz_context*, T*)>
using Owned = std::unique_ptr<T, Dropper<T, Drop>>;

using DocumentPtr = Owned<fz_document, fz_drop_document>;
using PdfDocumentPtr = Owned<pdf_document, pdf_drop_document>;
using PagePtr = Owned<fz_page, fz_drop_page>;
using StextPagePtr = Owned<fz_stext_page, fz_drop_stext_page>;
using BufferPtr = Owned<fz_buffer, fz_drop_buffer>;
using PixmapPtr = Owned<fz_pixmap, fz_drop_pixmap>;
using StreamPtr = Owned<fz_stream, fz_drop_stream>;
using ImagePtr = Owned<fz_image, fz_drop_image>;
using FontPtr = Owned<fz_font, fz_drop_font>;
using ColorspacePtr = Owned<fz_colorspace, fz_drop_colorspace>;
using OutputPtr = Owned<fz_output, fz_drop_output>;
using DevicePtr = Owned<fz_device, fz_drop_device>;
using ObjPtr = Owned<pdf_obj, pdf_drop_obj>;
using GraftMapPtr = Owned<pdf_graft_map, pdf_drop_graft_map>;
using ProcessorPtr = Owned<pdf_processor, pdf_drop_processor>;
using AnnotPtr = Owned<pdf_annot, pdf_drop_annot>;
using StoryPtr = Owned<fz_story, fz_drop_story>;
using FontDescPtr = Owned<pdf_font_desc, pdf_drop_font>;

// Takes ownership of `p` (a pointer MuPDF returned from new/open/load/keep).
template <class Ptr>
Ptr own(fz_context* ctx, typename Ptr::pointer p) {
    return Ptr(p, typename Ptr::deleter_type{ctx});
}

// A new reference to a borrowed object (e.g. from pdf_dict_get).
inline ObjPtr keep_obj(fz_context* ctx, pdf_obj* obj) {
    return own<ObjPtr>(ctx, pdf_keep_obj(ctx, obj));
}

// The bytes of a buffer as a string (copied). Never throws a PdfError.
inline std::string buffer_to_string(fz_context* ctx, fz_buffer* buf) {
    if (!buf)
        return {};
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, buf, &data);
    return std::string(reinterpret_cast<const char*>(data), len);
}

// A buffer holding a copy of `bytes`. Throws PdfError.
inline BufferPtr buffer_from_bytes(fz_context* ctx, std::string_view bytes) {
    return own<BufferPtr>(ctx, call(ctx, [&](fz_context* c) {
                              return fz_new_buffer_from_copied_data(
                                  c, reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size());
                          }));
}

}  // namespace ovn::pdf
