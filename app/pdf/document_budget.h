#pragma once

// What one outside PDF may cost before it is worth reading, as pages have
// a work budget. A few kilobytes can unpack to gigabytes of content, draw
// forms nested billions of times, or give a stream a length that refers
// to a stream (MuPDF then recurses without end while writing the file).
// A document over its budget is left out where it was to be used, and
// named.

#include <chrono>
#include <cstdint>
#include <string>

#include "app/pdf/document.h"
#include "app/pdf/work_budget.h"

namespace ovn::pdf {

struct DocumentBudget {
    // Page and form content, unpacked, of the whole document.
    std::int64_t content_bytes = 256LL << 20;
    // Work of any one page (see work_budget.h).
    std::int64_t page_work = PAGE_WORK_LIMIT;
    // The whole look at the document.
    std::chrono::milliseconds time{20'000};
};

// Empty when `doc` (a PDF) is within `budget`, else why not, as a phrase
// for the operator ("its content unpacks to more than 256 MB"). Never
// throws but std::bad_alloc; a document that cannot be read at all is not
// judged here (empty).
std::string document_budget_problem(const Document& doc, const DocumentBudget& budget = {});

}  // namespace ovn::pdf
