/*
 * Checks how payment receipts are matched to the selected RFPs, where the signature goes on a
 * receipt page, and how a picture becomes a one-page PDF. Matching is tested from the inside out:
 * words are cut from the receipt text, points are added up for one RFP, and the assignment turns
 * the points into one list per RFP, with a fallback by position when they do not decide. Signing
 * takes two steps, first a layout from the wording or the page, then a position for that layout.
 * The matching tests need no files, because a receipt there is only a record with a path and a
 * text.
 */
#include <gtest/gtest.h>

#include "app/assembly/receipts.h"
#include "app/assembly/receipts_p.h"
#include "app/pdf/document.h"
#include "app/pdf/image_pdf.h"
#include "app/pdf/text.h"
#include "app/pdfedit/page_ref.h"
#include "assembly_fixtures.h"
#include "bid_fixtures.h"
#include "fixture_doc.h"

namespace ovn::assembly {
namespace {

using analysis::DocumentItem;
using analysis::RfpRecord;
using testing::fixture;
using testing::temp_dir;

// The type is what makes the assignment see a receipt in the item. Without a text only the path
// can earn points.
DocumentItem receipt(const std::string& path, const std::string& text = {}) {
    DocumentItem d;
    d.path = path;
    d.text = text;
    d.type = analysis::TYPE_PAYMENT;
    d.source = analysis::SOURCE_TENDER;
    return d;
}

// The reference and the NIT number may be left out. The expected points then come from the folder,
// the LSK and the district alone.
RfpRecord rfp(const std::string& path, const std::string& lsk, const std::string& district,
              const std::string& ref = {}, const std::string& nit = {}) {
    RfpRecord r;
    r.path = path;
    r.lsk = lsk;
    r.district = district;
    r.ref_no = ref;
    r.nit_no = nit;
    return r;
}

// Marks the receipts given by position, so that comparing strings checks both which RFP got a
// receipt and whether the points or the fallback decided it.
std::vector<std::string> names(const std::vector<AssignedReceipt>& list) {
    std::vector<std::string> out;
    for (const AssignedReceipt& r : list)
        out.push_back(r.item.path + (r.by_position ? " (position)" : ""));
    return out;
}

TEST(PaymentAffinity, EachRuleAddsItsPoints) {
    // The whole selection is handed over with the RFP being scored, because the points for a
    // folder depend on how many selected RFPs lie in it.
    const std::vector<RfpRecord> one_each = {rfp("/t/a/rfp.pdf", "RAMPUR BAGHELAN", "SATNA",
                                                 "1250969/RAMPUR/2026", "45/DeGS/2026"),
                                             rfp("/t/b/rfp.pdf", "BARGAWAN", "SATNA")};
    const RfpRecord& a = one_each[0];
    struct Case {
        const char* what;
        DocumentItem item;
        int points;
    } cases[] = {
        {"nothing in common", receipt("/elsewhere/x.pdf", "payment"), 0},
        // the reference (+1200), its digit run 1250969 (+500), the word RAMPUR (+90)
        {"reference", receipt("/elsewhere/x.pdf", "Tender Ref 1250969/RAMPUR/2026"), 1790},
        {"digit run only", receipt("/elsewhere/x.pdf", "id 1250969 paid"), 500},
        // squashed LSK (+600) and its words RAMPUR, BAGHELAN (+180)
        {"LSK name", receipt("/elsewhere/x.pdf", "LSK Rampur Baghelan"), 780},
        {"one word of the LSK", receipt("/elsewhere/x.pdf", "Baghelan centre"), 90},
        {"district", receipt("/elsewhere/x.pdf", "District Satna"), 40},
        {"alone in the RFP's folder", receipt("/t/a/emd.pdf"), 900},
        {"folder name in the text", receipt("/elsewhere/x.pdf", "upload /T/B/ no"), 0},
    };
    // Every item is scored against the first RFP. The last case prints /T/B/, the folder of the
    // second one, which must earn the first nothing.
    for (const Case& c : cases)
        EXPECT_EQ(detail::payment_affinity(c.item, a, one_each), c.points) << c.what;

    // Two selected RFPs in one folder: the folder says little.
    const std::vector<RfpRecord> shared = {rfp("/t/s/one.pdf", "X", ""), rfp("/t/s/two.pdf", "Y", "")};
    // Lying in the same folder is worth 900 to an RFP that has it alone, but 30 once another
    // selected RFP is there too.
    EXPECT_EQ(detail::payment_affinity(receipt("/t/s/r.pdf"), shared[0], shared), 30);
    // The folder's own name printed in the receipt.
    const std::vector<RfpRecord> named = {rfp("/t/SEHORE_ASHTA/rfp.pdf", "", "")};
    // Neither the underscore in SEHORE_ASHTA nor the lower case of the text prevents the match.
    // The RFP has no LSK and the receipt lies elsewhere, so all 180 points come from the folder's
    // name.
    EXPECT_EQ(detail::payment_affinity(receipt("/x/r.pdf", "for sehore ashta"), named[0], named), 180);
}

TEST(ReceiptWords, SignificantWordsOnly) {
    // Office words and short ones such as EMD and fee drop out, the hyphen splits Rampur-Baghelan
    // in two, and the four-digit number stays. The words keep the order of the text.
    EXPECT_EQ(detail::receipt_words("Lok Seva Kendra Tehsil Office, Rampur-Baghelan 2026 EMD fee"),
              (std::vector<std::string>{"RAMPUR", "BAGHELAN", "2026"}));
}

TEST(AssignPaymentReceipts, ScoresAndFallbacks) {
    const RfpRecord a = rfp("/t/a/rfp.pdf", "DEVPUR KALAN", "SIDHI");
    const RfpRecord b = rfp("/t/b/rfp.pdf", "SOHAWAL KHURD", "REWA");
    // sa and sb repeat the names of a and b but share one folder. A receipt lying there earns both
    // of them the same 30 points, so its place no longer decides.
    const RfpRecord sa = rfp("/t/SATNAJOBS/a.pdf", "DEVPUR KALAN", "SIDHI");
    const RfpRecord sb = rfp("/t/SATNAJOBS/b.pdf", "SOHAWAL KHURD", "REWA");
    // The third case adds up like this. For sa, 30 for the shared folder, 180 for SATNAJOBS in the
    // text and 90 for DEVPUR make 300; for sb the district REWA gives 40 instead of the 90, which
    // makes 250. The best is below 600 and leads by only 50, so the points do not decide.
    struct Case {
        const char* what;
        std::vector<RfpRecord> rfps;
        // With mine.pdf placed by its folder, u1 and u2 are left for two RFPs. Equal numbers are
        // paired with all RFPs, so a gets u1 as a second receipt; dealing them to the only empty
        // RFP would have given sb both.
        std::vector<DocumentItem> receipts;
        // One inner list for each RFP, in the order of rfps and not in that of the receipts.
        std::vector<std::vector<std::string>> expected;
        // What neither the points nor the fallback could place. Four left for two empty RFPs are
        // dealt out as 1, 3 and 2, 4, while three would not divide evenly and all stay here.
        std::vector<std::string> unresolved;
    } cases[] = {
        {"each folder holds its own receipt",
         {a, b},
         {receipt("/t/b/r1.pdf"), receipt("/t/a/r2.pdf")},
         {{"/t/a/r2.pdf"}, {"/t/b/r1.pdf"}},
         {}},
        {"one shared folder: paired in order",
         {sa, sb},
         {receipt("/t/SATNAJOBS/r1.pdf"), receipt("/t/SATNAJOBS/r2.pdf")},
         {{"/t/SATNAJOBS/r1.pdf (position)"}, {"/t/SATNAJOBS/r2.pdf (position)"}},
         {}},
        {"300 against 250 stays unresolved",
         {sa, sb},
         {receipt("/t/SATNAJOBS/r.pdf", "Payment SATNAJOBS DEVPUR REWA")},
         {{}, {}},
         {"/t/SATNAJOBS/r.pdf"}},
        {"a reference beats 780 elsewhere",
         {rfp("/t/a/rfp.pdf", "DEVPUR KALAN", "SIDHI", "778/DeGS/2026"), b},
         {receipt("/x/r.pdf", "Ref 778/DeGS/2026 SOHAWAL KHURD")},
         {{"/x/r.pdf"}, {}},
         {}},
        {"640 against 600: a best of 600 or more needs no margin",
         {rfp("/t/a/rfp.pdf", "ABC DEF", "SIDHI"), rfp("/t/b/rfp.pdf", "GHI JKL", "REWA")},
         {receipt("/x/r.pdf", "ABC DEF GHI JKL SIDHI")},
         {{"/x/r.pdf"}, {}},
         {}},
        {"four unresolved, two empty RFPs: round robin",
         {sa, sb},
         {receipt("/t/SATNAJOBS/1.pdf"), receipt("/t/SATNAJOBS/2.pdf"), receipt("/t/SATNAJOBS/3.pdf"),
          receipt("/t/SATNAJOBS/4.pdf")},
         {{"/t/SATNAJOBS/1.pdf (position)", "/t/SATNAJOBS/3.pdf (position)"},
          {"/t/SATNAJOBS/2.pdf (position)", "/t/SATNAJOBS/4.pdf (position)"}},
         {}},
        {"three unresolved, two empty RFPs: no fallback",
         {sa, sb},
         {receipt("/t/SATNAJOBS/1.pdf"), receipt("/t/SATNAJOBS/2.pdf"), receipt("/t/SATNAJOBS/3.pdf")},
         {{}, {}},
         {"/t/SATNAJOBS/1.pdf", "/t/SATNAJOBS/2.pdf", "/t/SATNAJOBS/3.pdf"}},
        {"as many unresolved as RFPs: paired with all",
         {a, sb},
         {receipt("/t/a/mine.pdf"), receipt("/t/other/u1.pdf"), receipt("/t/other/u2.pdf")},
         {{"/t/a/mine.pdf", "/t/other/u1.pdf (position)"}, {"/t/other/u2.pdf (position)"}},
         {}},
        {"one RFP takes every receipt",
         {a},
         {receipt("/x/1.pdf"), receipt("/y/2.pdf")},
         {{"/x/1.pdf", "/y/2.pdf"}},
         {}},
        {"no RFP selected", {}, {receipt("/x/1.pdf")}, {}, {"/x/1.pdf"}},
    };
    // In the 640 case the joined LSK name gives each RFP 600 and SIDHI adds 40 to the first;
    // three-letter words such as ABC earn no points of their own. A single RFP gets even receipts
    // that score 0, and without the position mark.
    for (const Case& c : cases) {
        std::vector<DocumentItem> items = c.receipts;
        DocumentItem other;
        // The path lies in the folder of a, where a receipt could earn 900 points, so the type
        // alone keeps this item out. It must be missing from the unresolved list as well.
        other.path = "/t/a/gst.pdf";
        other.type = analysis::TYPE_GST;
        items.push_back(other);  // not a receipt: never assigned
        const ReceiptAssignment got = assign_payment_receipts(c.rfps, items);
        // The loop below indexes got.receipts, so a wrong number of lists has to end the test
        // here.
        ASSERT_EQ(got.receipts.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(names(got.receipts[i]), c.expected[i]) << c.what << ", RFP " << i;
        std::vector<std::string> unresolved;
        for (const DocumentItem& d : got.unresolved)
            unresolved.push_back(d.path);
        EXPECT_EQ(unresolved, c.unresolved) << c.what;
    }
}

TEST(ReceiptLayout, WordingsDecideBeforeTheScanRule) {
    struct Case {
        const char* text;
        ReceiptLayout layout;
    } cases[] = {
        {"Refund/Settlement Tenderwise Reports", ReceiptLayout::SettlementReport},
        {"BIDDER PAYMENT DETAILS\nBank Response on Payment Details", ReceiptLayout::SettlementReport},
        {"Parked Amount - Details", ReceiptLayout::SettlementReport},
        {"Refund and Settlement Details ... Tender Details", ReceiptLayout::SettlementReport},
        {"Refund and Settlement Details only", ReceiptLayout::BankResponse},
        {"Online transaction has been completed successfully", ReceiptLayout::BankResponse},
        {"BidPay Message", ReceiptLayout::BankResponse},
        {"IndusInd Bank Response", ReceiptLayout::BankResponse},
        {"", ReceiptLayout::BankResponse},
    };
    // Without a page the wording is the only evidence, and a text that matches nothing ends as
    // BankResponse. The two cases with Refund and Settlement Details show that this phrase needs
    // Tender Details beside it to mean a settlement report.
    for (const Case& c : cases)
        EXPECT_EQ(detail::payment_receipt_signature_mode(receipt("/x/receipt.pdf", c.text), nullptr),
                  c.layout)
            << c.text;
}

TEST(ReceiptLayout, PagesOfRealReceipts) {
    struct Case {
        const char* fixture;
        ReceiptLayout with_page;
    } cases[] = {
        {"bid/tender/SATNA_BARGAWAN/Tender_Fee_Settlement.pdf", ReceiptLayout::SettlementReport},
        {"bid/tender/SATNA_RAMPUR_BAGHELAN/EMD_Payment_Receipt.pdf", ReceiptLayout::BankResponse},
        // One picture and no text: the settlement report saved as a scan.
        {"bid/inputs/scanned_receipt.pdf", ReceiptLayout::SettlementReport},
    };
    // Here the answer has to come from the page. For the scan this matters most: an empty text
    // without a page gives BankResponse, and only the page with its one picture turns that into
    // SettlementReport.
    for (const Case& c : cases) {
        const pdf::Document doc = pdf::Document::open(fixture(c.fixture));
        const pdfedit::PdfPage page = pdfedit::pdf_page_at(doc.pdf(), 0);
        // The item's text is empty, as for a file whose whole-text extraction failed.
        EXPECT_EQ(detail::payment_receipt_signature_mode(receipt("/x/receipt.pdf"), &page), c.with_page)
            << c.fixture;
    }
}

TEST(ReceiptSignaturePosition, CentredPerLayoutAndKeptOnThePage) {
    const signatures::SignatureAsset master;  // the default size: 135 x 63.79 points drawn
    fixtures::FixtureDoc a4;
    a4.add_page(fixtures::Content{});
    fixtures::FixtureDoc tiny;
    fixtures::PageOptions small;
    // Narrower than the 135 points of the drawn signature, so it cannot be centred inside the page
    // and is expected at 8, 8.
    small.width = 100;
    small.height = 90;
    tiny.add_page(fixtures::Content{}, small);
    fixtures::PageOptions shifted;
    // The page box starts at 50, 100 instead of 0, 0. The expected position moves by the same
    // amounts: 298.72 + 50 = 348.72 and 192.38 + 100 = 292.38.
    shifted.x0 = 50;
    shifted.y0 = 100;
    fixtures::FixtureDoc offset;
    offset.add_page(fixtures::Content{}, shifted);
    const pdf::Document d_a4 = pdf::Document::open_memory(a4.bytes());
    const pdf::Document d_tiny = pdf::Document::open_memory(tiny.bytes());
    const pdf::Document d_offset = pdf::Document::open_memory(offset.bytes());
    struct Case {
        const pdf::Document* doc;
        ReceiptLayout layout;
        // The position is a corner of the signature and not its centre. On the A4 settlement
        // report the centre lies at 298.72 + 135 / 2 = 366.22 across.
        double x, y;
    } cases[] = {
        {&d_a4, ReceiptLayout::SettlementReport, 298.72, 192.38},
        {&d_a4, ReceiptLayout::BankResponse, 299.37, 275.39},
        {&d_tiny, ReceiptLayout::BankResponse, 8, 8},
        {&d_offset, ReceiptLayout::SettlementReport, 348.72, 292.38},
    };
    for (const Case& c : cases) {
        const signatures::Position p = payment_receipt_signature_position(
            pdfedit::pdf_page_at(c.doc->pdf(), 0), master, c.layout);
        EXPECT_NEAR(p.x, c.x, 0.01) << receipt_layout_name(c.layout);
        EXPECT_NEAR(p.y, c.y, 0.01) << receipt_layout_name(c.layout);
    }
}

TEST(ImageToPdf, OnePageSizedToThePicture) {
    const auto dir = temp_dir("image_to_pdf");
    const auto out = pdf::image_to_pdf(fixture("bid/inputs/receipt_photo.png"), dir / "receipt.pdf");
    EXPECT_EQ(out, dir / "receipt.pdf");
    const pdf::Document doc = pdf::Document::open(out);
    ASSERT_EQ(doc.page_count(), 1);
    const fz_rect box = doc.media_box(0);
    // The proportions are checked and not a size in points: the picture is 600 by 820 pixels.
    EXPECT_NEAR((box.x1 - box.x0) / (box.y1 - box.y0), 600.0 / 820.0, 0.002);
    // The picture is there, filling the page.
    bool image = false;
    // MuPDF leaves pictures out of structured text unless this flag is given, so without it no
    // block would be an image. A picture counts as filling the page from 99 percent of its width.
    for (const pdf::TextBlock& b : doc.load_page(0).text(FZ_STEXT_PRESERVE_IMAGES).blocks())
        image = image || (b.image && b.bbox.x1 - b.bbox.x0 > (box.x1 - box.x0) * 0.99);
    EXPECT_TRUE(image);
    // Nothing with the temporary suffix may remain beside the finished file.
    EXPECT_FALSE(std::filesystem::exists(dir / "receipt.pdf.tmp"));
}

TEST(ImageToPdf, APictureThatCannotBeReadFailsAndWritesNothing) {
    const auto dir = temp_dir("image_to_pdf_bad");
    // The name promises a picture that the content does not hold, so the extension alone must not
    // be believed. The missing file below has to fail with the same error type, and neither call
    // may leave an out.pdf.
    fixtures::save_file(dir / "photo.jpg", "not a picture at all");
    EXPECT_THROW(pdf::image_to_pdf(dir / "photo.jpg", dir / "out.pdf"), pdf::PdfError);
    EXPECT_THROW(pdf::image_to_pdf(dir / "missing.png", dir / "out.pdf"), pdf::PdfError);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
}

}  // namespace
}  // namespace ovn::assembly
