#pragma once

// Orderings and choices inside one bid, for the assembly and its tests.

#include <optional>
#include <vector>

#include "app/assembly/bid_assembly.h"

namespace ovn::assembly::detail {

// 0 EMD, 1 tender or document fee, 2 any other receipt.
int receipt_rank(const analysis::DocumentItem& item);
// 0 NIT, 10 corrigendum/addendum, 20 other, 50 any other type.
int tender_document_group(const analysis::DocumentItem& item);
// The place of a bidder document among the supporting documents (0 first).
int supporting_rank(const analysis::DocumentItem& item);

// The bid's payment receipts, tender documents and supporting documents,
// each in the order they go into the bid (earlier outputs left out).
std::vector<analysis::DocumentItem> ordered_receipts(const std::vector<analysis::DocumentItem>& items);
std::vector<analysis::DocumentItem> ordered_tender_documents(
    const std::vector<analysis::DocumentItem>& items);
std::vector<analysis::DocumentItem> ordered_supporting_documents(
    const std::vector<analysis::DocumentItem>& items);

// The first bidder document of type LETTERHEAD whose file exists.
std::optional<analysis::DocumentItem> uploaded_letterhead_item(
    const std::vector<analysis::DocumentItem>& items);

}  // namespace ovn::assembly::detail
