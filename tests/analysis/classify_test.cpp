#include <gtest/gtest.h>

#include <string>

#include "analysis_fixtures.h"
#include "app/analysis/classify.h"
#include "app/analysis/document_item.h"
#include "app/analysis/pdf_text.h"

namespace ovn::analysis {
namespace {

// Meets the RFP rule by itself. Rows join it to revision or pre-bid words to show which rule wins.
const std::string RFP_WORDS =
    "REQUEST FOR PROPOSAL for the selection of the operator of LOK SEVA KENDRA";

TEST(Classify, RulesInOrder) {
    struct Case {
        const char* name;
        std::string text;
        const char* type;
    };
    const std::string padding(1900, 'x');
    const Case cases[] = {
        // Rule 1 before rule 2: a revision carrying the RFP is never an RFP.
        {"/t/CORRIGENDUM_2.pdf", RFP_WORDS, TYPE_POST_RFP},
        {"/t/Addendum.pdf", "", TYPE_POST_RFP},
        {"/t/pre bid replies.pdf", "", TYPE_POST_RFP},
        {"/t/notice.pdf", "Corrigendum No. 1 to the RFP " + RFP_WORDS, TYPE_POST_RFP},
        {"/t/notice.pdf", "ADDENDUM DATED 12.03.2026", TYPE_POST_RFP},
        {"/t/notice.pdf", "corrigendum to rfp", TYPE_POST_RFP},
        // The same words past the first 1,800 characters do not count.
        {"/t/notice.pdf", padding + " Corrigendum No. 1 " + RFP_WORDS, TYPE_RFP},
        // Squashed: letters spaced apart or split over lines still match.
        {"/t/a.pdf", "R E Q U E S T  F O R  P R O P O S A L\nL O K\nS E V A\nK E N D R A",
         TYPE_RFP},
        {"/t/a.pdf", RFP_WORDS + "; a pre-bid meeting is held on 10.03.2026", TYPE_RFP},
        {"/t/minutes.pdf", "Minutes of the PRE-BID meeting", TYPE_POST_RFP},
        // Money and payment terms.
        {"/t/r.pdf", "Tender Fee Rs 1000 Transaction ID 123", TYPE_PAYMENT},
        {"/t/r.pdf", "Earnest money deposited; bank response OK", TYPE_PAYMENT},
        {"/t/r.pdf", "EMD: 10000 challan", TYPE_PAYMENT},
        {"/t/r.pdf", "EMD1000 receipt", TYPE_PAYMENT},
        {"/t/r.pdf", "DEMD receipt", TYPE_OTHER},  // EMD inside a longer word
        {"/t/r.pdf", "EMDS receipt", TYPE_OTHER},
        {"/t/r.pdf", "EMD 10000 only", TYPE_OTHER},  // no payment term
        {"/t/emd.pdf", "receipt", TYPE_PAYMENT},     // U holds the file name too
        {"/t/x.pdf", "Tender ID 2026_1 EMD", TYPE_PAYMENT},
        // NIT.
        {"/t/x.pdf", "Notice Inviting Tender", TYPE_NIT},
        {"/t/x.pdf", "Short tender notice", TYPE_NIT},
        {"/t/x.pdf", "published as (NIT)", TYPE_NIT},
        {"/t/NIT 45.pdf", "", TYPE_NIT},
        {"/t/UNIT45.pdf", "", TYPE_OTHER},
        // A notice titled as one names fees, EMD and tender IDs without being
        // a receipt; a payment number with its status or "paid"/"received"
        // makes it one.
        {"/t/x.pdf", "NOTICE INVITING TENDER\nTender fee Rs 500, EMD Rs 5000, Tender ID 2026_7",
         TYPE_NIT},
        {"/t/x.pdf", "Collectorate\n(NIT)\nEMD payable online; bid submission till 5.4.2026",
         TYPE_NIT},
        {"/t/x.pdf", "e-NIT\nTender fee and EMD payment online", TYPE_NIT},
        {"/t/x.pdf", "Tender Notice\nEMD to be paid; transaction charges extra", TYPE_NIT},
        {"/t/x.pdf", "NOTICE INVITING TENDER\nEMD payment Rs 5000 received\nUTR No. HDFC00112233",
         TYPE_PAYMENT},
        {"/t/x.pdf", "NIT\nTender fee paid\nChallan No. 4471", TYPE_PAYMENT},
        {"/t/x.pdf", "Tender fee receipt\nNIT No. 45/2026\nTransaction ID 88123\nStatus: Success",
         TYPE_PAYMENT},
        // The NIT wording below the title lines is no title.
        {"/t/x.pdf", "Fee receipt\n1\n2\n3\n4\n5\n6\n7\nNOTICE INVITING TENDER\nEMD payment",
         TYPE_PAYMENT},
        // "NIT No." alone is a field, not a title.
        {"/t/x.pdf", "EMD receipt\nNIT No. 45/2026", TYPE_PAYMENT},
        // Bidder certificates.
        {"/b/MSME.pdf", "", TYPE_MSME},
        {"/b/u.pdf", "Udyam Registration Certificate", TYPE_MSME},
        {"/b/gst.pdf", "", TYPE_OTHER},
        {"/b/gst.pdf", "registration", TYPE_GST},
        {"/b/g.pdf", "Form GST REG-06", TYPE_GST},
        {"/b/ca.pdf", "UDIN: 123", TYPE_NETWORTH},
        {"/b/ca.pdf", "Net worth of the firm", TYPE_NETWORTH},
        {"/b/id.pdf", "Aadhaar", TYPE_AADHAAR},
        {"/b/aadhar.pdf", "", TYPE_AADHAAR},
        {"/b/p.pdf", "Income Tax Department", TYPE_PAN},
        {"/b/pancard.pdf", "", TYPE_PAN},
        {"/b/Gumasta.pdf", "", TYPE_GUMASTA},
        {"/b/s.pdf", "Shops and Commercial Establishment Registration", TYPE_GUMASTA},
        {"/b/Proprietorship.pdf", "", TYPE_PROPRIETORSHIP},
        {"/b/Bank Details.pdf", "", TYPE_PROPRIETORSHIP},
        {"/b/Letter Head.pdf", "", TYPE_LETTERHEAD},
        {"/b/Letter-Head.pdf", "", TYPE_LETTERHEAD},
        {"/b/x.pdf", "printed on our letter head", TYPE_LETTERHEAD},
        {"/b/x.pdf", "", TYPE_OTHER},
        // Earlier rules win over the letterhead name.
        {"/b/Letter Head.pdf", "UDIN: 1", TYPE_NETWORTH},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classify(c.name, c.text), c.type) << c.name << " / " << c.text.substr(0, 60);
}

TEST(Classify, GeneratedFilesEndToEnd) {
    struct Case {
        const char* fixture;
        const char* type;
    };
    const Case cases[] = {
        {"tender/RFP_SATNA_RAMPUR_BAGHELAN.pdf", TYPE_RFP},
        {"tender/RFP_UJJAIN_TARANA.pdf", TYPE_RFP},
        {"tender/RFP_HARDA_HANDIA.pdf", TYPE_RFP},
        {"tender/RFP_REWA_SPACED.pdf", TYPE_RFP},
        {"tender/RFP_GWALIOR_MORAR.pdf", TYPE_RFP},
        {"tender/BLANK_MODEL_RFP.pdf", TYPE_RFP},
        {"tender/COMBINED_TENDER_60P.pdf", TYPE_RFP},
        {"tender/CORRIGENDUM_2.pdf", TYPE_POST_RFP},
        {"tender/revision_notice.pdf", TYPE_POST_RFP},
        {"tender/minutes_of_meeting.pdf", TYPE_POST_RFP},
        {"tender/NIT_SATNA.pdf", TYPE_NIT},
        {"tender/nit_kesarpur_portal.pdf", TYPE_NIT},
        {"tender/short_nit_amrolia.pdf", TYPE_NIT},
        {"tender/etender_notice_tilwara.pdf", TYPE_NIT},
        {"tender/nit_processing_fee_receipt.pdf", TYPE_PAYMENT},
        {"bidder/fee_receipt_with_nit_no.pdf", TYPE_PAYMENT},
        {"tender/scanned_notice.pdf", TYPE_OTHER},
        {"bidder/payment_receipt.pdf", TYPE_PAYMENT},
        {"bidder/emd_challan.pdf", TYPE_PAYMENT},
        {"bidder/udyam.pdf", TYPE_MSME},
        {"bidder/MSME.pdf", TYPE_MSME},  // a scan without text: the name decides
        {"bidder/gst_certificate.pdf", TYPE_GST},
        {"bidder/ca_certificate.pdf", TYPE_NETWORTH},
        {"bidder/networth_certificate.pdf", TYPE_NETWORTH},
        {"bidder/aadhaar_card.pdf", TYPE_AADHAAR},
        {"bidder/pan.pdf", TYPE_PAN},
        {"bidder/shop_registration.pdf", TYPE_GUMASTA},
        {"bidder/Bank Details.pdf", TYPE_PROPRIETORSHIP},
        {"bidder/Letter Head.pdf", TYPE_LETTERHEAD},
        {"bidder/photo_id.pdf", TYPE_OTHER},
        // The second page fails: no text, and the name alone says nothing.
        {"quirks/broken_second_page.pdf", TYPE_OTHER},
    };
    for (const Case& c : cases) {
        const auto path = testing::fixture(c.fixture);
        EXPECT_EQ(classify(path.string(), pdf_text(path)), c.type) << c.fixture;
    }
}

}  // namespace
}  // namespace ovn::analysis
