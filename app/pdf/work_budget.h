#pragma once

// A work budget for one run of a page's content. Content can multiply its
// own cost: a form that draws another form ten times, nested eight deep,
// draws its innermost content a hundred million times from a few kilobytes.
// Every run of a page into a device therefore goes through a counting
// device; once the page has used up its budget the run is stopped and the
// page fails as an unreadable page does.

#include <cstdint>
#include <string>

#include "app/pdf/context.h"

namespace ovn::pdf {

namespace detail {
struct BudgetCounter;
}

// Work units one run of a page may use: each device call counts one and a
// text call one more per glyph. A dense page of text uses some thousands, a
// detailed drawing some tens of thousands; a run that reaches the limit has
// taken a fraction of a second.
inline constexpr std::int64_t PAGE_WORK_LIMIT = 500'000;

// A counting device in front of `target`: it passes every call on and stops
// the run (MuPDF's abort) when `limit` is exceeded. `target` stays the
// caller's, is not closed here, and must outlive the budget. Belongs to the
// thread of `ctx`.
class WorkBudget {
public:
    // Throws PdfError.
    WorkBudget(fz_context* ctx, fz_device* target, std::int64_t limit = PAGE_WORK_LIMIT);
    ~WorkBudget();
    WorkBudget(const WorkBudget&) = delete;
    WorkBudget& operator=(const WorkBudget&) = delete;

    // Run the content into this device, with this cookie.
    fz_device* device() const noexcept;
    fz_cookie* cookie() noexcept { return &cookie_; }

    bool exceeded() const noexcept;
    std::int64_t used() const noexcept;

private:
    fz_context* ctx_;
    detail::BudgetCounter* counter_;
    fz_cookie cookie_{};
};

// The message for page `number` (0-based) whose content exceeded its budget.
std::string over_budget_message(int number);

// fz_run_page under a budget: the page's content, annotations and widgets
// into `dev` through `ctm`. Does not close `dev`. Gives the number of errors
// MuPDF recovered from in the content. Throws PdfError: MuPDF's, or
// over_budget_message (code FZ_ERROR_ABORT) when the page exceeds `limit`.
int run_page(fz_context* ctx, fz_page* page, fz_device* dev, fz_matrix ctm,
             std::int64_t limit = PAGE_WORK_LIMIT);

}  // namespace ovn::pdf
