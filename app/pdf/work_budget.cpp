/*
 * Puts a counting device between MuPDF's interpreter and the real target, so that a page whose
 * content multiplies itself is stopped early. run_page builds a WorkBudget and runs the page into
 * its device; each drawing callback charges its cost through spend and then forwards the call to
 * the target. Passing the limit sets a flag, asks for an abort through the cookie and throws, and
 * run_page turns the flag into a PdfError. The cookie given to the run must be the budget's own,
 * or the abort request would not reach the interpreter.
 */
#include "app/pdf/work_budget.h"

#include "app/pdf/handles.h"

namespace ovn::pdf {

namespace detail {

// The calls are MuPDF callbacks: they may longjmp (fz_throw) and so hold no
// object with a destructor.
struct BudgetCounter {
    // Must stay first: the callbacks receive this fz_device pointer and cast it back to the
    // counter.
    fz_device super;
    fz_device* target;
    // Points at the cookie inside the WorkBudget that owns this counter.
    fz_cookie* cookie;
    std::int64_t used;
    std::int64_t limit;
    // Tells a run stopped by the budget from one that failed for another reason.
    bool exceeded;
};

}  // namespace detail

namespace {

using Counter = detail::BudgetCounter;

Counter* counter(fz_device* dev) {
    return reinterpret_cast<Counter*>(dev);
}

// Counts `units`; past the limit, tells the interpreter to stop and throws
// MuPDF's abort, which every level of nested content passes on.
void spend(fz_context* ctx, fz_device* dev, std::int64_t units) {
    Counter* c = counter(dev);
    c->used += units;
    // Reaching the limit exactly is still allowed: with a limit of 10 the tenth unit passes and
    // the eleventh stops the run.
    if (c->used > c->limit) {
        c->exceeded = true;
        // Both signals are needed: the throw leaves the current call, and the cookie keeps the
        // interpreter from carrying on with the next piece of content if the error is caught on
        // the way.
        c->cookie->abort = 1;
        fz_throw(ctx, FZ_ERROR_ABORT, "page work budget exceeded");
    }
}

// Calls that close what an earlier call opened are counted but never stop
// the run, so MuPDF's unwinding stays balanced.
void count(fz_device* dev) {
    // The total may pass the limit here without setting `exceeded`; the next call to spend notices
    // it.
    ++counter(dev)->used;
}

// Adds up the spans of a text object: spans of 3 and 4 glyphs give 7, so drawing that text costs 8
// units.
std::int64_t glyphs(const fz_text* text) {
    std::int64_t n = 0;
    for (const fz_text_span* span = text->head; span; span = span->next)
        n += span->len;
    return n;
}

// The pattern for the callbacks below: charge first, so the target never sees the call that breaks
// the budget, then forward through MuPDF's own wrapper, which copes with a target that lacks the
// callback.
void fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
               fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
    spend(ctx, dev, 1);
    fz_fill_path(ctx, counter(dev)->target, path, even_odd, ctm, cs, color, alpha, cp);
}

void stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                 const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params cp) {
    spend(ctx, dev, 1);
    fz_stroke_path(ctx, counter(dev)->target, path, stroke, ctm, cs, color, alpha, cp);
}

void clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
               fz_rect scissor) {
    // Charging before forwarding matters for calls that open something: if spend throws, the
    // target has not opened a clip that would still need closing.
    spend(ctx, dev, 1);
    fz_clip_path(ctx, counter(dev)->target, path, even_odd, ctm, scissor);
}

void clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                      const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    spend(ctx, dev, 1);
    fz_clip_stroke_path(ctx, counter(dev)->target, path, stroke, ctm, scissor);
}

void fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
               fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
    spend(ctx, dev, 1 + glyphs(text));
    fz_fill_text(ctx, counter(dev)->target, text, ctm, cs, color, alpha, cp);
}

void stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                 const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params cp) {
    spend(ctx, dev, 1 + glyphs(text));
    fz_stroke_text(ctx, counter(dev)->target, text, stroke, ctm, cs, color, alpha, cp);
}

void clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
               fz_rect scissor) {
    spend(ctx, dev, 1 + glyphs(text));
    fz_clip_text(ctx, counter(dev)->target, text, ctm, scissor);
}

void clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                      const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    spend(ctx, dev, 1 + glyphs(text));
    fz_clip_stroke_text(ctx, counter(dev)->target, text, stroke, ctm, scissor);
}

// Invisible text costs as much as visible text, since the interpreter does the same work to lay it
// out.
void ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    spend(ctx, dev, 1 + glyphs(text));
    fz_ignore_text(ctx, counter(dev)->target, text, ctm);
}

void fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                fz_color_params cp) {
    spend(ctx, dev, 1);
    fz_fill_shade(ctx, counter(dev)->target, shade, ctm, alpha, cp);
}

void fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                fz_color_params cp) {
    spend(ctx, dev, 1);
    fz_fill_image(ctx, counter(dev)->target, image, ctm, alpha, cp);
}

void fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                     fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
    spend(ctx, dev, 1);
    fz_fill_image_mask(ctx, counter(dev)->target, image, ctm, cs, color, alpha, cp);
}

void clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                     fz_rect scissor) {
    spend(ctx, dev, 1);
    fz_clip_image_mask(ctx, counter(dev)->target, image, ctm, scissor);
}

void pop_clip(fz_context* ctx, fz_device* dev) {
    count(dev);
    fz_pop_clip(ctx, counter(dev)->target);
}

void begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs,
                const float* bc, fz_color_params cp) {
    spend(ctx, dev, 1);
    fz_begin_mask(ctx, counter(dev)->target, area, luminosity, cs, bc, cp);
}

void end_mask(fz_context* ctx, fz_device* dev) {
    count(dev);
    fz_end_mask(ctx, counter(dev)->target);
}

void begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated,
                 int knockout, int blendmode, float alpha) {
    spend(ctx, dev, 1);
    fz_begin_group(ctx, counter(dev)->target, area, cs, isolated, knockout, blendmode, alpha);
}

void end_group(fz_context* ctx, fz_device* dev) {
    count(dev);
    fz_end_group(ctx, counter(dev)->target);
}

// The target's answer goes back unchanged. Nonzero means that the target has the tile cached and
// the contents are skipped, so they cost nothing further; otherwise they run through this device
// and are charged.
int begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep,
               float ystep, fz_matrix ctm, int id) {
    spend(ctx, dev, 1);
    return fz_begin_tile_id(ctx, counter(dev)->target, area, view, xstep, ystep, ctm, id);
}

void end_tile(fz_context* ctx, fz_device* dev) {
    count(dev);
    fz_end_tile(ctx, counter(dev)->target);
}

// Not charged: this passes on a setting and draws nothing.
void render_flags(fz_context* ctx, fz_device* dev, int set, int clear) {
    fz_render_flags(ctx, counter(dev)->target, set, clear);
}

void set_default_colorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs) {
    fz_set_default_colorspaces(ctx, counter(dev)->target, cs);
}

void begin_layer(fz_context* ctx, fz_device* dev, const char* name) {
    spend(ctx, dev, 1);
    fz_begin_layer(ctx, counter(dev)->target, name);
}

void end_layer(fz_context* ctx, fz_device* dev) {
    count(dev);
    fz_end_layer(ctx, counter(dev)->target);
}

}  // namespace

// The target's hints are copied once, here, so they have to be set before the budget is made. If
// the allocation fails, the exception leaves nothing to release.
WorkBudget::WorkBudget(fz_context* ctx, fz_device* target, std::int64_t limit) : ctx_(ctx) {
    counter_ = call(ctx, [](fz_context* c) {
        return reinterpret_cast<Counter*>(fz_new_device_of_size(c, sizeof(Counter)));
    });
    Counter* c = counter_;
    c->target = target;
    // The counter keeps the address of a member, which is one reason why a WorkBudget cannot be
    // copied.
    c->cookie = &cookie_;
    c->used = 0;
    c->limit = limit;
    c->exceeded = false;
    // The interpreter reads the hints (what to skip decoding) from the device it runs into.
    c->super.hints = target->hints;
    // MuPDF skips null callbacks, so a device call without an entry in this table would be lost
    // silently instead of reaching the target.
    c->super.fill_path = fill_path;
    c->super.stroke_path = stroke_path;
    c->super.clip_path = clip_path;
    c->super.clip_stroke_path = clip_stroke_path;
    c->super.fill_text = fill_text;
    c->super.stroke_text = stroke_text;
    c->super.clip_text = clip_text;
    c->super.clip_stroke_text = clip_stroke_text;
    c->super.ignore_text = ignore_text;
    c->super.fill_shade = fill_shade;
    c->super.fill_image = fill_image;
    c->super.fill_image_mask = fill_image_mask;
    c->super.clip_image_mask = clip_image_mask;
    c->super.pop_clip = pop_clip;
    c->super.begin_mask = begin_mask;
    c->super.end_mask = end_mask;
    c->super.begin_group = begin_group;
    c->super.end_group = end_group;
    c->super.begin_tile = begin_tile;
    c->super.end_tile = end_tile;
    c->super.render_flags = render_flags;
    c->super.set_default_colorspaces = set_default_colorspaces;
    c->super.begin_layer = begin_layer;
    c->super.end_layer = end_layer;
}

// Frees the counting device alone; the target is neither closed nor dropped.
WorkBudget::~WorkBudget() {
    fz_drop_device(ctx_, &counter_->super);
}

fz_device* WorkBudget::device() const noexcept {
    return &counter_->super;
}

bool WorkBudget::exceeded() const noexcept {
    return counter_->exceeded;
}

// Includes the call that broke the limit: 499,990 units followed by a text of 20 glyphs reads
// 500,011.
std::int64_t WorkBudget::used() const noexcept {
    return counter_->used;
}

std::string over_budget_message(int number) {
    return "Page " + std::to_string(number + 1) +
           " could not be read: its content needs more work than a page is allowed";
}

int run_page(fz_context* ctx, fz_page* page, fz_device* dev, fz_matrix ctm, std::int64_t limit) {
    WorkBudget budget(ctx, dev, limit);
    fz_device* counted = budget.device();
    // The cookie lives inside `budget`, so its error count has to be read before this function
    // returns.
    fz_cookie* cookie = budget.cookie();
    // MuPDF ends a run that was told to stop without an error.
    call(ctx, [&](fz_context* c) { fz_run_page(c, page, counted, ctm, cookie); });
    // The flag is checked rather than an exception awaited, because the aborted run can return
    // normally and would otherwise pass for a complete page.
    if (budget.exceeded())
        throw PdfError(over_budget_message(page->number), FZ_ERROR_ABORT);
    return cookie->errors;
}

}  // namespace ovn::pdf
