#pragma once

// Internals of receipt matching and layout detection, for the assembly unit
// and its tests.

#include <string>
#include <vector>

#include "app/assembly/receipts.h"

namespace ovn::assembly::detail {

// The significant words of a value: runs of A-Z and 0-9 of at least four
// characters in its upper-cased form that are not common tender words;
// each word once, in order.
std::vector<std::string> receipt_words(std::string_view value);

// How strongly `receipt` points at `rfp`; `selected` is every selected RFP
// (the folder rules count them). Never throws.
int payment_affinity(const analysis::DocumentItem& receipt, const analysis::RfpRecord& rfp,
                     const std::vector<analysis::RfpRecord>& selected);

// The layout of one receipt page. `page` may be null (the file as a whole).
// Never throws: a page whose text cannot be read is judged on the file.
ReceiptLayout payment_receipt_signature_mode(const analysis::DocumentItem& item,
                                             const pdfedit::PdfPage* page);

}  // namespace ovn::assembly::detail
