/*
 * Gives the calling thread an fz_context and turns errors MuPDF has caught into PdfError.
 * context() clones a lazily built base context on a thread's first call and returns the same clone
 * afterwards; use_private_context() fills the same thread-local slot with an unrelated context, so
 * it has to run first on that thread. All these contexts share one set of mutexes and have their
 * message callbacks silenced. The slot drops its context when the thread ends.
 */
#include "app/pdf/context.h"

#include <mutex>

namespace ovn::pdf {
namespace {

std::mutex g_locks[FZ_LOCK_MAX];

void lock_cb(void*, int lock) {
    g_locks[lock].lock();
}
void unlock_cb(void*, int lock) {
    g_locks[lock].unlock();
}

void quiet_cb(void*, const char*) {}

void silence(fz_context* ctx) {
    fz_set_error_callback(ctx, quiet_cb, nullptr);
    fz_set_warning_callback(ctx, quiet_cb, nullptr);
}

fz_locks_context* locks() {
    static fz_locks_context l{nullptr, lock_cb, unlock_cb};
    return &l;
}

// The base context is never dropped: detached worker threads may still hold
// clones of it while the process exits.
fz_context* base_context() {
    // The initialiser runs once, even when several threads arrive together. A failed start leaves
    // null, and later calls get that same null.
    static fz_context* base = [] {
        fz_context* ctx = fz_new_context(nullptr, locks(), FZ_STORE_DEFAULT);
        if (ctx) {
            silence(ctx);
            try {
                call(ctx, [](fz_context* c) { fz_register_document_handlers(c); });
            } catch (const PdfError&) {
                fz_drop_context(ctx);
                ctx = nullptr;
            }
        }
        return ctx;
    }();
    return base;
}

struct ThreadContext {
    fz_context* ctx = nullptr;
    ~ThreadContext() { fz_drop_context(ctx); }
};

thread_local ThreadContext t_context;

}  // namespace

fz_context* context() {
    if (!t_context.ctx) {
        fz_context* base = base_context();
        if (!base)
            throw PdfError("Cannot start the PDF engine: out of memory", FZ_ERROR_MEMORY);
        t_context.ctx = fz_clone_context(base);
        if (!t_context.ctx)
            throw PdfError("Cannot start the PDF engine: out of memory", FZ_ERROR_MEMORY);
        silence(t_context.ctx);
    }
    return t_context.ctx;
}

bool use_private_context(size_t store_bytes) {
    // Handles made on the existing context still carry it in their deleters, so it is kept and not
    // replaced.
    if (t_context.ctx)
        return false;
    fz_context* ctx = fz_new_context(nullptr, locks(), store_bytes);
    if (!ctx)
        throw PdfError("Cannot start the PDF engine: out of memory", FZ_ERROR_MEMORY);
    silence(ctx);
    try {
        call(ctx, [](fz_context* c) { fz_register_document_handlers(c); });
    } catch (const PdfError&) {
        fz_drop_context(ctx);
        throw;
    }
    t_context.ctx = ctx;
    return true;
}

void throw_caught(fz_context* ctx) {
    const int code = fz_caught(ctx);
    const char* message = fz_caught_message(ctx);
    throw PdfError(message && *message ? message : "PDF engine error", code);
}

}  // namespace ovn::pdf
