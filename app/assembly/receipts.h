#pragma once

// Payment receipts: which selected RFP each receipt belongs to, which of the
// portal's two receipt layouts a page shows, and where the bidder signs it.

#include <string>
#include <string_view>
#include <vector>

#include "app/analysis/document_item.h"
#include "app/analysis/rfp_record.h"
#include "app/pdfedit/page_ref.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_asset.h"

namespace ovn::assembly {

// A receipt given to one RFP; `by_position` when one of the positional
// fallbacks gave it (the operator is asked to check those).
struct AssignedReceipt {
    analysis::DocumentItem item;
    bool by_position = false;
};

struct ReceiptAssignment {
    // One list per selected RFP, in selection order.
    std::vector<std::vector<AssignedReceipt>> receipts;
    // Receipts no RFP could be given safely, in list order.
    std::vector<analysis::DocumentItem> unresolved;
};

// Matches the items of type PAYMENT (tender and bidder sides alike) to the
// selected RFPs (in the operator's selection order). Pure; never throws.
ReceiptAssignment assign_payment_receipts(const std::vector<analysis::RfpRecord>& selected_rfps,
                                          const std::vector<analysis::DocumentItem>& items);

enum class ReceiptLayout { SettlementReport, BankResponse };

// "SETTLEMENT_REPORT" or "BANK_RESPONSE".
std::string_view receipt_layout_name(ReceiptLayout layout);

// The lower-left corner of the signature (at its master size) on a receipt
// page: PDF points in the page's user space. Never throws (an unreadable box
// reads as US Letter).
signatures::Position payment_receipt_signature_position(const pdfedit::PdfPage& page,
                                                        const signatures::SignatureAsset& sig,
                                                        ReceiptLayout mode);

}  // namespace ovn::assembly
