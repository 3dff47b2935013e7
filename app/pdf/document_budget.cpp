/*
 * Decides whether a PDF is cheap enough to use and returns an empty string or a phrase naming the
 * limit it passed. One Look works through the document in order: stream lengths, then the unpacked
 * content of pages and forms, then a run of each page into a device that draws nothing. The
 * deadline, the byte total and the set of streams already counted are shared by the whole
 * document. A passed limit is thrown as OverBudget from whatever depth and becomes the returned
 * phrase.
 */
#include "app/pdf/document_budget.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "app/pdf/handles.h"

namespace ovn::pdf {
namespace {

using Clock = std::chrono::steady_clock;

// An inline picture is unpacked whole wherever the page is read; a real one
// is a few kilobytes.
constexpr std::int64_t MAX_INLINE_PICTURE_BYTES = 64LL << 20;

// Not derived from PdfError, so the handlers that skip damaged objects and pages let it through to
// document_budget_problem().
struct OverBudget {
    std::string why;
};

class Look {
public:
    // The clock starts here, so the time limit covers all checks made on this Look together.
    // `budget` is held by reference and must outlive it. `doc_` must not be null, which
    // document_budget_problem() checks beforehand.
    Look(const Document& doc, const DocumentBudget& budget)
        : ctx_(doc.ctx()), doc_(doc.pdf()), budget_(budget), deadline_(Clock::now() + budget.time) {}

    void check_time() const {
        if (Clock::now() > deadline_)
            throw OverBudget{"it takes too long to read"};
    }

    // No stream's /Length may refer to a stream (itself or another).
    void check_lengths() {
        // Object 0 heads the free list in a PDF, so the walk starts at 1.
        const int n = call(ctx_, [&](fz_context* c) { return pdf_xref_len(c, doc_); });
        for (int num = 1; num < n; ++num) {
            // The clock is read once per 256 objects.
            if ((num & 255) == 0)
                check_time();
            bool bad = false;
            try {
                bad = call(ctx_, [&](fz_context* c) {
                    if (!pdf_obj_num_is_stream(c, doc_, num))
                        return false;
                    pdf_obj* obj = pdf_load_object(c, doc_, num);
                    bool refers = false;
                    // The inner fz_try drops `obj` on failure as well. An owning handle could not
                    // do it here, because a MuPDF error leaves by longjmp without running
                    // destructors.
                    fz_try(c) {
                        pdf_obj* len = pdf_dict_get(c, obj, PDF_NAME(Length));
                        if (pdf_is_indirect(c, len)) {
                            const int to = pdf_to_num(c, len);
                            // Object 7 with /Length 7 0 R is refused, and so is one whose length
                            // points at another stream. A reference to a plain integer object is
                            // ordinary and passes.
                            refers = to == num || pdf_obj_num_is_stream(c, doc_, to);
                        }
                    }
                    fz_always(c) pdf_drop_obj(c, obj);
                    fz_catch(c) fz_rethrow(c);
                    return refers;
                });
            } catch (const PdfError&) {
                // An object that cannot be read is the reader's to skip.
            }
            // Thrown only after call() has returned, because a C++ exception must not leave an
            // open fz_try.
            if (bad)
                throw OverBudget{"a stream's length refers to a stream, so it cannot be written"};
        }
    }

    // Reads `stream` through once, as its content: counts what it unpacks
    // to and looks at the size every inline picture claims (an inline
    // picture is unpacked whole by any reader, text extraction included).
    void count_stream(pdf_obj* stream) {
        const int num = call(ctx_, [&](fz_context* c) { return pdf_to_num(c, stream); });
        // A stream shared by several pages counts once. Number 0 means there is no object number
        // to remember.
        if (num > 0 && !seen_.insert(num).second)
            return;
        StreamPtr stm;
        try {
            stm = own<StreamPtr>(ctx_, call(ctx_, [&](fz_context* c) { return pdf_open_stream(c, stream); }));
        } catch (const PdfError&) {
            return;
        }
        fz_stream* s = stm.get();
        const std::int64_t before = used_;
        std::string why;
        // `at` is the position in the unpacked stream, so the total is set from `before` and not
        // added to at each call. With 200 MB counted earlier and 60 MB read here it is 260 MB,
        // over the default 256 MB. Fills `why` and returns true when reading has to stop.
        const auto over = [&](std::int64_t at) {
            used_ = before + at;
            if (used_ > budget_.content_bytes)
                why = "its content unpacks to more than " + std::to_string(budget_.content_bytes >> 20) + " MB";
            else if (Clock::now() > deadline_)
                why = "it takes too long to read";
            return !why.empty();
        };
        try {
            call(ctx_, [&](fz_context* c) {
                pdf_lexbuf lb;
                pdf_lexbuf_init(c, &lb, PDF_LEXBUF_SMALL);
                fz_try(c) {
                    int tokens = 0;
                    for (;;) {
                        const pdf_token tok = pdf_lex(c, s, &lb);
                        if (tok == PDF_TOK_EOF)
                            break;
                        // Checked every 1024 tokens, which keeps the cost of the clock and
                        // position calls low.
                        if ((++tokens & 1023) == 0 && over(static_cast<std::int64_t>(fz_tell(c, s))))
                            break;
                        // The letters BI inside a string or a name come back as another kind of
                        // token, so only the bare operator starts a picture.
                        if (tok != PDF_TOK_KEYWORD || std::string_view(lb.scratch) != "BI")
                            continue;
                        why = inline_picture_problem(c, s, &lb);
                        if (!why.empty() || over(static_cast<std::int64_t>(fz_tell(c, s))))
                            break;
                    }
                    // Counts what was read since the last check, which for a stream under 1024
                    // tokens without pictures is all of it.
                    if (why.empty())
                        over(static_cast<std::int64_t>(fz_tell(c, s)));
                }
                fz_always(c) pdf_lexbuf_fin(c, &lb);
                fz_catch(c) fz_rethrow(c);
            });
        } catch (const PdfError&) {
            // Content that cannot be read to its end is the reader's to judge.
        }
        if (!why.empty())
            throw OverBudget{why};
    }

    // After BI: reads the picture's entries up to ID, then skips its data
    // up to EI. Empty, or why the picture is too large.
    std::string inline_picture_problem(fz_context* c, fz_stream* s, pdf_lexbuf* lb) {
        // A picture that states no depth or colour space is taken as 8 bits with three components.
        std::int64_t w = 0, h = 0, bpc = 8, comps = 3;
        std::string key;
        // Stops after 64 tokens when no ID turns up; the size is then judged from the entries read
        // so far.
        for (int n = 0; n < 64; ++n) {
            const pdf_token tok = pdf_lex(c, s, lb);
            if (tok == PDF_TOK_EOF)
                return {};
            if (tok == PDF_TOK_KEYWORD && std::string_view(lb->scratch) == "ID")
                break;
            if (tok == PDF_TOK_NAME) {
                const std::string name(lb->scratch);
                // A name is a key when none is pending, otherwise a value: in /CS /G the first
                // fills `key` and the second sets the component count.
                if (key.empty()) {
                    key = name;
                    continue;
                }
                if (key == "CS" || key == "ColorSpace")
                    comps = name == "G" || name == "DeviceGray" || name == "I" || name == "Indexed" ? 1
                            : name == "CMYK" || name == "DeviceCMYK"                              ? 4
                                                                                                  : 3;
            } else if (tok == PDF_TOK_INT) {
                if (key == "W" || key == "Width")
                    w = lb->i;
                else if (key == "H" || key == "Height")
                    h = lb->i;
                else if (key == "BPC" || key == "BitsPerComponent")
                    bpc = lb->i;
            } else if (tok == PDF_TOK_TRUE && (key == "IM" || key == "ImageMask")) {
                comps = 1;
                bpc = 1;
            }
            key.clear();
        }
        // Rows are rounded up to whole bytes. At 10000 x 10000 pixels, three components and 8
        // bits, a row takes 30,000 bytes and the picture 300,000,000, above the limit of
        // 67,108,864.
        const std::int64_t bytes = (std::max<std::int64_t>(w, 0) * std::max<std::int64_t>(comps, 1) *
                                        std::clamp<std::int64_t>(bpc, 1, 16) + 7) / 8 *
                                   std::max<std::int64_t>(h, 0);
        if (w > (1 << 20) || h > (1 << 20) || bytes > MAX_INLINE_PICTURE_BYTES)
            return "a picture in its content claims " + std::to_string(w) + " x " + std::to_string(h) +
                   " pixels";
        // The data, up to EI standing alone.
        int prev2 = ' ', prev = ' ';
        for (;;) {
            const int ch = fz_read_byte(c, s);
            if (ch == EOF)
                return {};
            // White space must follow EI, so the same two letters before any other byte are still
            // data.
            if (prev == 'I' && prev2 == 'E' && (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t'))
                return {};
            prev2 = prev;
            prev = ch;
        }
    }

    // The content streams of a page or form and of every form it uses.
    void count_content(pdf_obj* owner, pdf_obj* contents, int depth) {
        // Bounds the recursion through nested forms.
        if (depth > 32)
            return;
        // -1 marks contents that are not an array: the loop below then does nothing and a single
        // stream is counted instead. An empty array gives 0 and counts nothing.
        const int parts = call(ctx_, [&](fz_context* c) {
            return pdf_is_array(c, contents) ? pdf_array_len(c, contents) : -1;
        });
        if (parts < 0 && call(ctx_, [&](fz_context* c) { return pdf_is_stream(c, contents); }))
            count_stream(contents);
        for (int i = 0; i < parts; ++i)
            count_stream(call(ctx_, [&](fz_context* c) { return pdf_array_get(c, contents, i); }));
        // A page may take its resources from its parents in the page tree, so the upward search is
        // made only for a /Page owner.
        pdf_obj* xobjects = call(ctx_, [&](fz_context* c) {
            pdf_obj* res = pdf_dict_get(c, owner, PDF_NAME(Resources));
            if (!res && pdf_dict_get(c, owner, PDF_NAME(Type)) == PDF_NAME(Page))
                res = pdf_dict_get_inheritable(c, owner, PDF_NAME(Resources));
            return pdf_dict_get(c, res, PDF_NAME(XObject));
        });
        const int n = call(ctx_, [&](fz_context* c) { return pdf_dict_len(c, xobjects); });
        for (int i = 0; i < n; ++i) {
            pdf_obj* x = call(ctx_, [&](fz_context* c) { return pdf_dict_get_val(c, xobjects, i); });
            const bool form = call(ctx_, [&](fz_context* c) {
                return pdf_is_stream(c, x) && pdf_dict_get(c, x, PDF_NAME(Subtype)) == PDF_NAME(Form);
            });
            if (!form)
                continue;
            const int num = call(ctx_, [&](fz_context* c) { return pdf_to_num(c, x); });
            // count_stream() records a form before the forms it uses are visited, so one that uses
            // itself, directly or through others, ends here.
            if (num > 0 && seen_.count(num))
                continue;
            count_content(x, x, depth + 1);
        }
    }

    void check_pages(const Document& doc) {
        const int pages = doc.page_count();
        for (int i = 0; i < pages; ++i) {
            check_time();
            pdf_obj* page = nullptr;
            try {
                // A page that cannot be found is skipped, and the others are still counted.
                page = call(ctx_, [&](fz_context* c) { return pdf_lookup_page_obj(c, doc_, i); });
            } catch (const PdfError&) {
                continue;
            }
            count_content(page, call(ctx_, [&](fz_context* c) { return pdf_dict_get(c, page, PDF_NAME(Contents)); }), 0);
        }
        // Each page once through a device that draws nothing.
        for (int i = 0; i < pages; ++i) {
            check_time();
            try {
                const Page p = doc.load_page(i);
                auto dev = own<DevicePtr>(ctx_, call(ctx_, [](fz_context* c) {
                                              return fz_new_device_of_size(c, sizeof(fz_device));
                                          }));
                run_page(ctx_, p.get(), dev.get(), fz_identity, budget_.page_work);
            } catch (const PdfError& e) {
                // Only an abort is taken as passing page_work. Other errors on a page do not count
                // against the document.
                if (e.code() == FZ_ERROR_ABORT)
                    throw OverBudget{"page " + std::to_string(i + 1) + " draws far more than any page needs"};
            }
        }
    }

private:
    fz_context* ctx_;
    pdf_document* doc_;
    const DocumentBudget& budget_;
    Clock::time_point deadline_;
    std::set<int> seen_;
    std::int64_t used_ = 0;
    std::int64_t reads_ = 0;
};

}  // namespace

// A file that is not a PDF, or is still locked, gives an empty result without being examined.
// Lengths are checked before pages, so a stream with a refused length stops the look before any
// content is opened.
std::string document_budget_problem(const Document& doc, const DocumentBudget& budget) {
    if (!doc.pdf())
        return {};
    try {
        if (doc.needs_password())
            return {};
        Look look(doc, budget);
        look.check_lengths();
        look.check_pages(doc);
    } catch (const OverBudget& o) {
        return o.why;
    } catch (const PdfError&) {
        return {};
    }
    return {};
}

}  // namespace ovn::pdf
