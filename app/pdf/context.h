#pragma once

// The boundary between MuPDF's C error model and C++.
//
// Every thread that touches MuPDF uses its own fz_context, cloned on first use
// from one process-wide base context that carries the lock callbacks. A
// document, page or any other MuPDF object belongs to the thread that made it.
// MuPDF errors become ovn::pdf::PdfError here and nowhere else.

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace ovn::pdf {

// A MuPDF failure. what() is MuPDF's message; code() is its FZ_ERROR_* value.
class PdfError : public std::runtime_error {
public:
    explicit PdfError(const std::string& message, int code = FZ_ERROR_GENERIC)
        : std::runtime_error(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

// The calling thread's context, created on first use and dropped when the
// thread ends, with MuPDF's warnings and error traces silenced. Throws
// PdfError when MuPDF cannot allocate one.
fz_context* context();

// Gives the calling thread a context of its own instead of a clone: its
// resource store (at most `store_bytes`) and caches are shared with no
// other thread, so emptying that store cannot pull objects from under
// another thread's rendering. For worker threads, before their first use of
// context(); false (and nothing changed) when the thread already has one.
// Throws PdfError when MuPDF cannot allocate it.
bool use_private_context(size_t store_bytes);

// Throws the error MuPDF has just caught on `ctx`. Call only from fz_catch.
[[noreturn]] void throw_caught(fz_context* ctx);

// Runs `fn(ctx)` inside fz_try and turns a MuPDF error into PdfError. Returns
// what `fn` returns, which must be trivially copyable (a pointer, a number, a
// MuPDF value struct). `fn` must only call the C API and must not create
// objects with destructors: an error unwinds it with longjmp.
//
//   fz_page* p = ovn::pdf::call(ctx, [&](fz_context* c) { return fz_load_page(c, doc, 0); });
template <class Fn>
auto call(fz_context* ctx, Fn&& fn) {
    using R = std::invoke_result_t<Fn&, fz_context*>;
    if constexpr (std::is_void_v<R>) {
        fz_try(ctx) {
            fn(ctx);
        }
        fz_catch(ctx) {
            throw_caught(ctx);
        }
    } else {
        static_assert(std::is_trivially_copyable_v<R>,
                      "values crossing fz_try must be trivially copyable");
        R result{};
        fz_var(result);
        fz_try(ctx) {
            result = fn(ctx);
        }
        fz_catch(ctx) {
            throw_caught(ctx);
        }
        return result;
    }
}

// The same on the calling thread's own context.
template <class Fn>
auto call(Fn&& fn) {
    return call(context(), std::forward<Fn>(fn));
}

}  // namespace ovn::pdf
