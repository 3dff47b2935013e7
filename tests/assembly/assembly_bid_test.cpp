#include <gtest/gtest.h>

#include "app/analysis/analyse_document.h"
#include "app/assembly/bid_assembly.h"
#include "app/assembly/generation_run.h"
#include "app/assembly/bid_assembly_p.h"
#include "app/assembly/bid_error.h"
#include "app/pdf/document.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/free_space.h"
#include "app/pdfedit/overlay.h"
#include "app/pdf/text.h"
#include "app/pdfedit/page_ref.h"
#include "app/profiles/bidder_record.h"
#include "app/profiles/bidder_text.h"
#include "app/signatures/selection.h"
#include "app/signatures/signature_draw.h"
#include "assembly_fixtures.h"
#include "bid_fixtures.h"
#include "fixture_doc.h"
#include "hostile_pdfs.h"
#include "pdf_writer.h"

namespace ovn::assembly {
namespace {

namespace fs = std::filesystem;
using analysis::DocumentItem;
using testing::fixture;
using testing::page_texts;
using testing::signing_mark;
using testing::temp_dir;

DocumentItem item(const fs::path& path, const char* source, std::optional<int> index = {}) {
    return analysis::analyse_document(path, source, index).item;
}

bool has(const std::string& text, const std::string& needle) {
    return text.find(needle) != std::string::npos;
}

profiles::BidderRecord proprietor() {
    profiles::BidderRecord firm = profiles::empty_bidder_record();
    firm["firm_name"] = "Sharma Seva Services";
    firm["proprietor_name"] = "Ramesh Sharma";
    return firm;
}

BidInputs inputs(const fs::path& rfp, const fs::path& out) {
    BidInputs in;
    in.base_rfp = rfp;
    in.out_path = out;
    in.firm = proprietor();
    in.rfp = analysis::analyse_document(rfp, analysis::SOURCE_TENDER).rfp.value_or(analysis::RfpRecord{});
    in.same_district_rfps = {in.rfp};
    in.sig = signatures::SignatureAsset{};
    in.sig->path = fixture("bid/inputs/signature.png");
    in.prep_date = "20/03/2026";
    in.existing_slas = "Nil/None";
    return in;
}

// A bid from the Bargawan RFP with receipts, tender documents and supporting
// documents of every rank, some of them unreadable or earlier outputs.
struct BargawanBid {
    fs::path dir;
    fixtures::BlankPagesLayout layout;
    BidInputs in;
    std::shared_ptr<testing::StepLog> log = std::make_shared<testing::StepLog>();
    BidReport report;
    std::vector<std::string> pages;

    BargawanBid() {
        dir = temp_dir("bargawan_bid");
        fixtures::rfp_with_blank_pages(&layout);
        const fs::path receipts = dir / "receipts";
        fixtures::save_file(receipts / "a_other.pdf",
                            fixtures::build_pdf({fixtures::text_page({"Payment receipt", "Other charges"})}));
        fixtures::save_file(receipts / "Doc_Fee.pdf",
                            fixtures::build_pdf({fixtures::text_page(
                                {"Refund/Settlement Tenderwise Reports", "Tender fee paid"})}));
        fixtures::save_file(receipts / "z_emd.pdf",
                            fixtures::build_pdf({fixtures::text_page(
                                {"Bank Response on Payment Details", "EMD deposited"})}));
        fixtures::save_file(receipts / "Old_FINAL_TECHNICAL_BID.pdf",
                            fixtures::build_pdf({fixtures::text_page({"EMD earlier output"})}));
        fixtures::save_file(receipts / "SEHORE_ASHTA_DRAFT_TECHNICAL_BID.pdf",
                            fixtures::build_pdf({fixtures::text_page({"Earlier draft bid"})}));
        const fs::path tender = dir / "tender";
        fixtures::save_file(tender / "Minutes.pdf",
                            fixtures::build_pdf({fixtures::text_page({"MINUTES OF THE MEETING", "Held."})}));
        const fs::path damaged = fs::path(OVN_CORPUS_DIR) / "qpdf__bad1.pdf";

        in = inputs(fixture("bid/tender/SATNA_BARGAWAN/RFP_BARGAWAN.pdf"), dir / "out" / "bid.source.tmp.pdf");
        const char* T = analysis::SOURCE_TENDER;
        const char* B = analysis::SOURCE_BIDDER;
        in.items = {
            item(fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf"), T),  // another LSK
            item(tender / "Minutes.pdf", T),
            item(fixture("bid/tender/Corrigendum_1.pdf"), T),
            item(fixture("bid/tender/NIT_SATNA.pdf"), T),
            item(fixture("bid/bidder/GST_Certificate.pdf"), B, 0),
            item(fixture("bid/bidder/PAN.pdf"), B, 1),
            item(fixture("bid/bidder/Udyam_Certificate.pdf"), B, 2),
            item(fixture("bid/bidder/Aadhaar.pdf"), B, 3),
            item(fixture("bid/bidder/Shop_Establishment_Scan.pdf"), B, 4),
            item(fixture("bid/bidder/Net_Worth_Certificate.pdf"), B, 5),
            item(fixture("bid/bidder/Letter_Head.pdf"), B, 6),
            item(damaged, B, 7),
            item(receipts / "z_emd.pdf", T),
            item(receipts / "a_other.pdf", B),
            item(receipts / "Doc_Fee.pdf", T),
            item(receipts / "Old_FINAL_TECHNICAL_BID.pdf", T),
            // A draft an earlier run left in the bidder folder.
            item(receipts / "SEHORE_ASHTA_DRAFT_TECHNICAL_BID.pdf", B, 8),
        };
        in.items[11].type = analysis::TYPE_GST;  // a damaged certificate, named by its file
        for (std::size_t i = 12; i + 1 < in.items.size(); ++i)
            in.items[i].type = analysis::TYPE_PAYMENT;  // as the receipt assignment hands them in
        report = generate_exact(in, testing::stand_in_steps(log));
        pages = page_texts(in.out_path);
        testing::save_pages_if_asked(in.out_path, "bargawan");
    }
};

TEST(GenerateExact, PageOrderAndSigningOfAWholeBid) {
    const BargawanBid bid;
    const auto& p = bid.pages;
    const auto& lay = bid.layout;
    struct Expect {
        const char* text;
        const char* mark;
    };
    std::vector<Expect> expected = {
        {"EMD deposited", "receipt"},  // EMD, then the fee, then others
        {"Tender fee paid", "receipt"},
        {"Other charges", "receipt"},
        {"AT - TEHSIL BARGAWAN", "cover"},
    };
    // The annexure block without the empty page; the fills sign their own pages.
    const std::vector<int>& title = lay.rfp.title_page;
    for (int s = title[0]; s <= title[9]; ++s) {
        if (s == lay.blank_page)
            continue;
        const bool vi_or_vii = s >= title[5] && s < title[7];
        const bool title_page = std::find(title.begin(), title.end(), s) != title.end();
        expected.push_back({title_page ? "ANNEXURE" : "", vi_or_vii ? "initial" : "fill"});
    }
    for (const char* nit : {"NOTICE INVITING TENDER", "SCHEDULE OF THE TENDER", "LIST OF LOK SEVA KENDRAS"})
        expected.push_back({nit, "published"});
    expected.push_back({"CORRIGENDUM No. 1", "published"});
    expected.push_back({"MINUTES OF THE MEETING", "published"});
    // Net worth (rank 10), registrations in upload order (40), PAN (60),
    // Aadhaar (61), then the scan; the letterhead and the damaged file are not pages.
    for (const char* doc : {"NET WORTH CERTIFICATE", "Form GST REG-06", "UDYAM REGISTRATION",
                            "Permanent Account Number", "Aadhaar", ""})
        expected.push_back({doc, "initial"});

    ASSERT_EQ(p.size(), expected.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_TRUE(has(p[i], expected[i].text)) << "page " << i + 1 << ": " << p[i];
        EXPECT_EQ(signing_mark(p[i]), expected[i].mark) << "page " << i + 1;
    }
    EXPECT_EQ(bid.report.page_count, static_cast<int>(p.size()));
    // The receipts are signed where their layout puts the signature (the
    // fixture pages are 595.276 points wide).
    EXPECT_TRUE(has(p[0], "SIGNATURE 299.37,275.39"));
    EXPECT_TRUE(has(p[1], "SIGNATURE 298.71,192.38"));
    EXPECT_EQ(bid.report.removed_blank_pages, std::vector<int>{lay.blank_page + 1});
    // Annexure titles in order, each once; VI's Hindi page kept.
    int last = -1;
    for (const char* t : {"ANNEXURE I:", "ANNEXURE II:", "ANNEXURE III:", "ANNEXURE IV:", "ANNEXURE V:",
                          "ANNEXURE VI:", "ANNEXURE VII:", "ANNEXURE VIII:", "ANNEXURE IX:", "ANNEXURE X:"}) {
        int at = -1;
        for (std::size_t i = 4; i < p.size(); ++i)
            if (has(p[i], t) && at < 0)
                at = static_cast<int>(i);
        EXPECT_GT(at, last) << t;
        last = at;
    }
}

TEST(GenerateExact, FillsGetTheirPagesAndThePostStepsTheirPositions) {
    const BargawanBid bid;
    const auto& t = bid.layout.rfp.title_page;
    const auto& b = bid.layout.rfp.body_page;
    EXPECT_EQ(bid.log->fills,
              (std::vector<std::string>{"I", "II", "III", "IV", "V", "VI", "VIII", "IX", "X"}));
    EXPECT_EQ(bid.log->fill_sources["I"], std::vector<int>{t[0]});
    EXPECT_EQ(bid.log->fill_sources["VI"], (std::vector<int>{t[5], t[5] + 1, t[5] + 2}));  // Hindi page kept
    EXPECT_EQ(bid.log->fill_sources["X"], std::vector<int>{b[9]});
    ASSERT_EQ(bid.log->justified.size(), 2u);
    const JustifyRequest& viii = bid.log->justified[0];
    const JustifyRequest& x = bid.log->justified[1];
    EXPECT_EQ(viii.annexure_no, "VIII");
    EXPECT_EQ(viii.source_page_index, b[7]);
    EXPECT_TRUE(has(bid.pages[static_cast<std::size_t>(viii.page_index)], "ANNEXURE VIII:"));
    EXPECT_EQ(x.annexure_no, "X");
    EXPECT_EQ(x.source_page_index, b[9]);
    EXPECT_TRUE(has(bid.pages[static_cast<std::size_t>(x.page_index)], "ANNEXURE X:"));
    EXPECT_EQ(viii.existing_slas, "Nil/None");
    EXPECT_EQ(x.same_district_count, 1);
    EXPECT_TRUE(bid.log->letterheads.empty());  // not asked for
    EXPECT_EQ(bid.log->stamps, 0);
}

TEST(GenerateExact, UnreadableFilesAreNamedAndGiantScansBroughtToA4) {
    const BargawanBid bid;
    ASSERT_EQ(bid.report.left_out.size(), 1u);
    EXPECT_EQ(fs::path(bid.report.left_out[0].path).filename(), "qpdf__bad1.pdf");
    EXPECT_EQ(bid.report.left_out[0].role, "supporting document");
    const pdf::Document out = pdf::Document::open(bid.in.out_path);
    const fz_rect scan = out.media_box(out.page_count() - 1);
    EXPECT_NEAR(scan.x1 - scan.x0, 595.28, 0.01);
    EXPECT_NEAR(scan.y1 - scan.y0, 841.89, 0.01);
}

// Outside files that cost far more than any document may are left out of
// the bid and named with the reason; the rest of the bid is made.
TEST(GenerateExact, DocumentsOverTheirBudgetAreLeftOutAndNamed) {
    const fs::path dir = temp_dir("over_budget_bid");
    const fs::path forms = dir / "Nested_Forms.pdf";
    fixtures::save_file(forms, fixtures::nested_forms_pdf(8));
    // A stream whose /Length refers to the stream itself.
    const fs::path self = dir / "Self_Length.pdf";
    {
        fixtures::PdfWriter w;
        const int tree = w.reserve();
        const int stream = w.reserve();
        w.set_object(stream, "<< /Length " + fixtures::ref(stream) + " >>\nstream\n0 0 m 9 9 l S\nendstream");
        const int page = w.add_object("<< /Type /Page /Parent " + fixtures::ref(tree) +
                                      " /MediaBox [0 0 595 842] /Contents " + fixtures::ref(stream) + " >>");
        w.set_object(tree, "<< /Type /Pages /Kids [" + fixtures::ref(page) + "] /Count 1 >>");
        fixtures::save_file(self, w.finish(w.add_object("<< /Type /Catalog /Pages " + fixtures::ref(tree) + " >>")));
    }
    BidInputs in = inputs(fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf"), dir / "bid.pdf");
    in.items = {item(forms, analysis::SOURCE_TENDER), item(self, analysis::SOURCE_BIDDER, 0),
                item(fixture("bid/bidder/PAN.pdf"), analysis::SOURCE_BIDDER, 1)};
    auto log = std::make_shared<testing::StepLog>();
    const BidReport report = generate_exact(in, testing::stand_in_steps(log));
    ASSERT_EQ(report.left_out.size(), 2u);
    std::map<std::string, std::string> why;
    for (const LeftOutFile& f : report.left_out)
        why[fs::path(f.path).filename().string()] = f.reason;
    EXPECT_NE(why["Nested_Forms.pdf"].find("page 2 draws far more"), std::string::npos) << why["Nested_Forms.pdf"];
    EXPECT_NE(why["Self_Length.pdf"].find("length refers to a stream"), std::string::npos) << why["Self_Length.pdf"];
    const auto pages = testing::page_texts(in.out_path);
    for (const std::string& p : pages)
        EXPECT_FALSE(has(p, "FIRST PAGE READS FINE"));
}

// A tender file whose page content never closes an array: the signature
// drawn after it would be swallowed; the page is rewritten first.
TEST(GenerateExact, APageWithDamagedContentStillShowsItsSignature) {
    const fs::path dir = temp_dir("damaged_content_bid");
    const fs::path minutes = dir / "Minutes.pdf";
    {
        fixtures::PdfWriter w;
        const int tree = w.reserve();
        const int font = w.add_object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        const int stream = w.add_stream("", "BT /F1 14 Tf 72 760 Td (MINUTES OF THE MEETING) Tj ET\n[ 1 2 3", false);
        const int page = w.add_object("<< /Type /Page /Parent " + fixtures::ref(tree) +
                                      " /MediaBox [0 0 595 842] /Resources << /Font << /F1 " + fixtures::ref(font) +
                                      " >> >> /Contents " + fixtures::ref(stream) + " >>");
        w.set_object(tree, "<< /Type /Pages /Kids [" + fixtures::ref(page) + "] /Count 1 >>");
        fixtures::save_file(minutes, w.finish(w.add_object("<< /Type /Catalog /Pages " + fixtures::ref(tree) + " >>")));
    }
    BidInputs in = inputs(fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf"), dir / "bid.pdf");
    in.items = {item(minutes, analysis::SOURCE_TENDER)};
    auto log = std::make_shared<testing::StepLog>();
    const BidReport report = generate_exact(in, testing::stand_in_steps(log));
    EXPECT_TRUE(report.left_out.empty());
    const auto pages = testing::page_texts(in.out_path);
    int found = 0;
    for (const std::string& p : pages) {
        if (!has(p, "MINUTES OF THE MEETING"))
            continue;
        ++found;
        EXPECT_TRUE(has(p, "SIGNATURE ")) << p;
    }
    EXPECT_EQ(found, 1);
}

TEST(GenerateExact, PagesPublishedAfterAnnexureXAreSignedAsPublished) {
    const fs::path dir = temp_dir("rampur_bid");
    BidInputs in = inputs(fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf"),
                          dir / "bid.pdf");
    auto log = std::make_shared<testing::StepLog>();
    const BidReport report = generate_exact(in, testing::stand_in_steps(log));
    const auto pages = page_texts(in.out_path);
    testing::save_pages_if_asked(in.out_path, "rampur");
    EXPECT_TRUE(report.removed_blank_pages.empty());
    ASSERT_EQ(pages.size(), 1u + 12u + 5u);
    EXPECT_EQ(signing_mark(pages[0]), "cover");
    EXPECT_TRUE(has(pages[12], "ANNEXURE X:"));
    EXPECT_EQ(signing_mark(pages[12]), "fill");
    for (std::size_t i = 13; i < pages.size(); ++i)
        EXPECT_EQ(signing_mark(pages[i]), "published") << "page " << i + 1;
    EXPECT_TRUE(has(pages[13], "NOTICE INVITING TENDER"));
}

// A fill that writes its value over a word the RFP prints (here over
// Annexure II's title) stops the bid before it is written, naming the
// annexure; the same value where nothing is printed passes.
TEST(GenerateExact, AValueDrawnOverPrintedTextStopsTheBid) {
    const fs::path dir = temp_dir("self_check");
    const fs::path rfp = fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf");
    for (const bool over : {true, false}) {
        SCOPED_TRACE(over);
        auto log = std::make_shared<testing::StepLog>();
        BidSteps steps = testing::stand_in_steps(log);
        const FillStep real_ii = steps.fill_annexure_ii;
        steps.fill_annexure_ii = [real_ii, over](const FillContext& c) {
            real_ii(c);
            const auto& page = *c.pages[static_cast<std::size_t>(c.annexure[1])];
            const auto title = pdfedit::require_anchor_span(c.session, page, {"ANNEXURE II"}, "title");
            if (over) {
                pdfedit::add_text(c.session, page, title.x0, title.y, "MISPLACED VALUE",
                                  {.size = title.size});
                return;
            }
            const auto free = pdfedit::free_box_near(c.session, page, 120, 14, title.x0, title.y - 60);
            ASSERT_TRUE(free);
            pdfedit::add_text(c.session, page, free->x0, free->y0 + 3, "MISPLACED VALUE",
                              {.size = 10});
        };
        BidInputs in = inputs(rfp, dir / (over ? "over.pdf" : "beside.pdf"));
        if (over) {
            try {
                generate_exact(in, steps);
                ADD_FAILURE() << "the bid was made";
            } catch (const pdfedit::LayoutError& e) {
                EXPECT_TRUE(has(e.what(), "ANNEXURE-II fill would cover what this RFP page prints"))
                    << e.what();
            }
            EXPECT_FALSE(fs::exists(in.out_path));
        } else {
            generate_exact(in, steps);
            EXPECT_TRUE(fs::exists(in.out_path));
        }
    }
}

// How often the page's content paints a signature picture (/OVNIMG... Do).
int signature_pictures_drawn(const pdf::Document& doc, int page) {
    const pdfedit::PdfPage p = pdfedit::pdf_page_at(doc.pdf(), page);
    fz_context* ctx = doc.ctx();
    std::string content;
    pdf_obj* contents = pdf_dict_get(ctx, p.obj, PDF_NAME(Contents));
    const int n = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : 1;
    for (int i = 0; i < n; ++i) {
        pdf_obj* part = pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, i) : contents;
        fz_buffer* buf = pdf_load_stream(ctx, part);
        content += pdf::buffer_to_string(ctx, buf) + "\n";
        fz_drop_buffer(ctx, buf);
    }
    int drawn = 0;
    for (std::size_t at = content.find("/OVNIMG"); at != std::string::npos;
         at = content.find("/OVNIMG", at + 1))
        drawn += content.find(" Do", at) < content.find('\n', at) ? 1 : 0;
    return drawn;
}

TEST(GenerateExact, TheRealSignatureOnEveryPageTheFillsLeave) {
    const fs::path dir = temp_dir("real_signing");
    auto log = std::make_shared<testing::StepLog>();
    BidSteps steps = testing::stand_in_steps(log);
    const BidSteps real = default_bid_steps();
    steps.rfp_cover_signature_position = real.rfp_cover_signature_position;
    steps.published_page_signature_position = real.published_page_signature_position;
    steps.add_signature = real.add_signature;
    steps.add_small_initial = real.add_small_initial;
    BidInputs in = inputs(fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf"),
                          dir / "bid.pdf");
    in.sig = signatures::select_signature(*std::make_unique<signatures::SignatureState>(),
                                          fixture("bid/inputs/signature.png"), "")
                 .asset;
    in.items = {item(fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/EMD_Payment_Receipt.pdf"),
                     analysis::SOURCE_TENDER),
                item(fixture("bid/bidder/Shop_Establishment_Scan.pdf"), analysis::SOURCE_BIDDER, 0)};
    generate_exact(in, steps);
    testing::save_pages_if_asked(in.out_path, "real-signing");
    const pdf::Document out = pdf::Document::open(in.out_path);
    // Each page carries one picture: the fill's where it signed, else the
    // signing pass's; no page is signed twice.
    for (int i = 0; i < out.page_count(); ++i)
        EXPECT_EQ(signature_pictures_drawn(out, i), 1) << "page " << i + 1;
    // The receipt's signature where its layout puts it (bank response, A4).
    const signatures::SignatureSize size = signatures::signature_size(*in.sig);
    fz_rect drawn = fz_empty_rect;
    for (const pdf::TextBlock& b : out.load_page(0).text(FZ_STEXT_PRESERVE_IMAGES).blocks())
        if (b.image)
            drawn = b.bbox;
    const double H = 841.89;
    const double x = 0.6163 * 595.276 - size.width / 2;
    const double y = 0.3650 * H - size.height / 2;
    EXPECT_NEAR(drawn.x0, x, 0.6);
    EXPECT_NEAR(drawn.y1, H - y, 0.6);
}

TEST(GenerateExact, ABidFromAnRfpMadeOfTheModelWithStandInsForVIIIAndX) {
    const fs::path dir = temp_dir("model_bid");
    auto log = std::make_shared<testing::StepLog>();
    // The real fills of Annexures I to VII and IX and the real signing;
    // stand-ins for VIII, X and the steps on the written file, whose marks
    // the checks below read.
    BidSteps steps = default_bid_steps();
    const BidSteps stand_in = testing::stand_in_steps(log);
    steps.fill_annexure_viii = stand_in.fill_annexure_viii;
    steps.fill_annexure_x = stand_in.fill_annexure_x;
    steps.apply_annexure_justified_body = stand_in.apply_annexure_justified_body;
    steps.stamp_unicode_reference = stand_in.stamp_unicode_reference;
    steps.apply_annexure_letterhead = stand_in.apply_annexure_letterhead;

    BidInputs in = inputs(fixture("demo/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf"),
                          dir / "bid.pdf");
    in.firm = profiles::bidder_record_from_text(profiles::parse_bidder_text_blob(fixtures::bidder_note()));
    in.sig = signatures::select_signature(*std::make_unique<signatures::SignatureState>(),
                                          fixture("bid/inputs/signature.png"), "")
                 .asset;
    in.items = {item(fixture("demo/tender/SATNA_RAMPUR_BAGHELAN/EMD_Payment_Receipt.pdf"),
                     analysis::SOURCE_TENDER),
                item(fixture("demo/bidder/GST_Certificate.pdf"), analysis::SOURCE_BIDDER, 0)};
    ASSERT_EQ(in.rfp.lsk, "RAMPUR BAGHELAN");
    const BidReport report = generate_exact(in, steps);
    testing::save_pages_if_asked(in.out_path, "model-bid");
    const auto pages = page_texts(in.out_path);
    const pdf::Document out = pdf::Document::open(in.out_path);
    EXPECT_TRUE(report.removed_blank_pages.empty());

    auto page_with = [&](const char* title) {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (has(pages[i], title))
                return static_cast<int>(i);
        return -1;
    };
    const int i_first = page_with("ANNEXURE I: LETTER");
    const int ii = page_with("ANNEXURE II: DETAILS");
    const int ix = page_with("ANNEXURE IX: JURISDICTION");
    ASSERT_GT(i_first, 1);
    // Annexure I: the LSK applied for, the net worth in figures and in words.
    std::string annexure_i;
    for (int p = i_first; p < ii; ++p)
        annexure_i += pages[static_cast<std::size_t>(p)];
    EXPECT_TRUE(has(annexure_i, "RAMPUR BAGHELAN")) << annexure_i;
    EXPECT_TRUE(has(annexure_i, "25,00,000.00")) << annexure_i;
    EXPECT_TRUE(has(annexure_i, "Twenty Five Lakh")) << annexure_i;
    EXPECT_TRUE(has(annexure_i, "SATNA"));
    // Annexure II: the bidder and the LSK.
    EXPECT_TRUE(has(pages[static_cast<std::size_t>(ii)], "Sharma Seva Services"));
    EXPECT_TRUE(has(pages[static_cast<std::size_t>(ii)], "LOK SEVA KENDRA RAMPUR BAGHELAN"));
    // Annexure IX keeps the district's villages.
    EXPECT_TRUE(has(pages[static_cast<std::size_t>(ix)], "Deorajnagar"));
    // Every page carries the signature, drawn by a fill or by the signing
    // pass; the stand-ins of VIII and X mark theirs.
    for (int i = 0; i < out.page_count(); ++i) {
        const std::string& text = pages[static_cast<std::size_t>(i)];
        if (has(text, "FILL SIGNED"))
            continue;
        EXPECT_GE(signature_pictures_drawn(out, i), 1) << "page " << i + 1 << ": " << text.substr(0, 80);
    }
    // The published tail after X (NIT and corrigendum pages), then the GST certificate.
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(has(pages[pages.size() - 2], "REVISED SCHEDULE"));
    EXPECT_TRUE(has(pages.back(), "Form GST REG-06"));
}

// An RFP from the fixture pages with changes.
fs::path rfp_file(const fs::path& dir, const std::string& name,
                  const std::function<void(std::vector<fixtures::PageSpec>&, const fixtures::RfpLayout&)>& change) {
    fixtures::RfpOptions o;
    o.cover = fixtures::cover_lines({"REQUEST FOR PROPOSAL", "LOK SEVA KENDRA", "AT - ICHHAWAR",
                                     "REF NUMBER: 88/DeGS/2026 DATE: 01.02.2026",
                                     "District e-Governance Society, SEHORE"});
    o.contents_page = false;
    o.general_pages = 1;
    fixtures::RfpLayout lay;
    std::vector<fixtures::PageSpec> pages = fixtures::rfp_pages(o, &lay);
    change(pages, lay);
    fixtures::save_file(dir / name, fixtures::build_pdf(pages));
    return dir / name;
}

std::string failure_of(const BidInputs& in, const BidSteps& steps) {
    try {
        generate_exact(in, steps);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(made)";
}

TEST(GenerateExact, EachFailureWithItsMessage) {
    const fs::path dir = temp_dir("failures");
    auto log = std::make_shared<testing::StepLog>();
    const BidSteps good = testing::stand_in_steps(log);
    const std::string headings_missing = "Required annexure heading(s) not detected: ";
    const std::string no_fallback = ". No unsafe fixed-coordinate fallback was used.";

    const fs::path no_vi = rfp_file(dir, "no_vi.pdf", [](auto& pages, const auto& lay) {
        pages.erase(pages.begin() + lay.title_page[5], pages.begin() + lay.title_page[5] + 2);
    });
    const fs::path i_after_ii = rfp_file(dir, "swapped.pdf", [](auto& pages, const auto& lay) {
        std::swap(pages[static_cast<std::size_t>(lay.title_page[0])],
                  pages[static_cast<std::size_t>(lay.title_page[1])]);
    });
    auto merge = [](int a, int b) {
        return [a, b](std::vector<fixtures::PageSpec>& pages, const fixtures::RfpLayout& lay) {
            auto& first = pages[static_cast<std::size_t>(lay.title_page[static_cast<std::size_t>(a)])].lines;
            const auto& second = pages[static_cast<std::size_t>(lay.title_page[static_cast<std::size_t>(b)])].lines;
            first.insert(first.end(), second.begin(), second.end());
            pages.erase(pages.begin() + lay.title_page[static_cast<std::size_t>(b)]);
        };
    };
    const fs::path ii_iii_shared = rfp_file(dir, "ii_iii.pdf", merge(1, 2));
    const fs::path i_ii_shared = rfp_file(dir, "i_ii.pdf", merge(0, 1));

    BidSteps fill_fails = good;
    fill_fails.fill_annexure_ii = [](const FillContext&) {
        throw pdfedit::LayoutError("Required layout anchor not found: ANNEXURE-II LSK Name");
    };
    BidSteps viii_not_reflowed = good;
    viii_not_reflowed.apply_annexure_justified_body = [](const JustifyRequest& r) {
        return r.annexure_no != "VIII";
    };
    BidSteps x_not_reflowed = good;
    x_not_reflowed.apply_annexure_justified_body = [](const JustifyRequest& r) {
        return r.annexure_no != "X";
    };
    BidSteps one_letterhead = good;
    one_letterhead.apply_annexure_letterhead = [](const LetterheadRequest&) {
        return annexures::LetterheadOutcome{1, "Letterhead band could not be measured\nNo free band above the title  \n"};
    };
    BidSteps no_letterhead_detail = good;
    no_letterhead_detail.apply_annexure_letterhead = [](const LetterheadRequest&) {
        return annexures::LetterheadOutcome{0, ""};
    };

    const fs::path satna = fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf");
    auto with = [&](const fs::path& rfp, auto change) {
        BidInputs in = inputs(rfp, dir / "out.pdf");
        change(in);
        return in;
    };
    auto same = [](BidInputs&) {};
    auto letterhead = [](BidInputs& in) { in.letterhead_required = true; };
    struct Case {
        const char* what;
        BidInputs in;
        BidSteps steps;
        std::string message;
    } cases[] = {
        {"Annexures III to X missing", with(fixture("bid/fallback/SEHORE_ASHTA/RFP_ASHTA.pdf"), same), good,
         headings_missing +
             "ANNEXURE-III, ANNEXURE-IV, ANNEXURE-V, ANNEXURE-VI, ANNEXURE-VII, ANNEXURE-VIII, "
             "ANNEXURE-IX, ANNEXURE-X" + no_fallback},
        {"only VI missing", with(no_vi, same), good, headings_missing + "ANNEXURE-VI" + no_fallback},
        {"I after II", with(i_after_ii, same), good, MSG_ORDER},
        {"I and II on one page", with(i_ii_shared, same), good, MSG_ORDER},
        {"II and III on one page", with(ii_iii_shared, same), good, "(made)"},
        {"no signature", with(satna, [](BidInputs& in) { in.sig.reset(); }), good, MSG_SIGNATURE_REQUIRED},
        {"a fill fails", with(satna, same), fill_fails,
         "Required layout anchor not found: ANNEXURE-II LSK Name"},
        {"VIII not reflowed", with(satna, same), viii_not_reflowed, MSG_VIII_REFLOW},
        {"X not reflowed", with(satna, same), x_not_reflowed, MSG_X_REFLOW},
        {"letterhead on one page", with(satna, letterhead), one_letterhead,
         std::string(MSG_LETTERHEAD) + " Technical detail: No free band above the title"},
        {"letterhead on none, no detail", with(satna, letterhead), no_letterhead_detail, MSG_LETTERHEAD},
        {"an Individual gets no letterhead",
         with(satna, [](BidInputs& in) {
             in.letterhead_required = true;
             in.firm["constitution"] = "Individual";
         }),
         no_letterhead_detail, "(made)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure_of(c.in, c.steps), c.message) << c.what;

    // An RFP that cannot be opened fails with MuPDF's own text.
    BidInputs missing = inputs(satna, dir / "out.pdf");
    missing.base_rfp = dir / "nowhere.pdf";
    EXPECT_THROW(generate_exact(missing, good), pdf::PdfError);
}

TEST(GenerateExact, AReferenceTheOverlayFontCannotShowIsStamped) {
    const fs::path dir = temp_dir("stamp");
    auto log = std::make_shared<testing::StepLog>();
    BidSteps steps = testing::stand_in_steps(log);
    steps.reference_needs_snippet = default_bid_steps().reference_needs_snippet;
    BidInputs in = inputs(fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf"), dir / "a.pdf");
    generate_exact(in, steps);
    EXPECT_EQ(log->stamps, 0);
    in.rfp.ref_no = "\xE0\xA4\x95/1384/2026";  // a Devanagari letter
    generate_exact(in, steps);
    EXPECT_EQ(log->stamps, 1);
    // The bid goes out either way; one whose undertakings lack the printed
    // reference says so, for the operator to write it in.
    for (const auto& [stamped, unprinted] : {std::pair{2, false}, {1, true}, {0, true}}) {
        steps.stamp_unicode_reference = [n = stamped](const fs::path&, const fs::path&,
                                                      const std::string&) { return n; };
        EXPECT_EQ(generate_exact(in, steps).reference_unprinted, unprinted) << stamped;
    }
}

TEST(FinishMessages, BidsWithoutThePrintedReferenceAreNamed) {
    RunResult r;
    r.output_folder = "/out";
    MadeBid a, b;
    a.path = "/out/SATNA_RAMPUR_FINAL_TECHNICAL_BID.pdf";
    b.path = "/out/SATNA_BARGAWAN_FINAL_TECHNICAL_BID.pdf";
    b.report.reference_unprinted = true;
    r.made = {a, b};
    const FinishMessages m = finish_messages(r);
    ASSERT_TRUE(m.done);
    EXPECT_NE(m.done->find("CHECK: The RFP reference could not be printed on Annexure VIII/X of these "
                           "bid(s) - write it in by hand before submission: "
                           "SATNA_BARGAWAN_FINAL_TECHNICAL_BID.pdf."),
              std::string::npos)
        << *m.done;
    EXPECT_EQ(m.done->find("SATNA_RAMPUR_FINAL_TECHNICAL_BID.pdf."), std::string::npos);
}

TEST(SupportingDocumentRanks, RulesInOrder) {
    struct Case {
        const char* name;
        const char* text;
        const char* type;
        int rank;
    } cases[] = {
        {"ca.pdf", "Annexure III certified by Chartered Accountant", analysis::TYPE_OTHER, 0},
        {"m.pdf", "Our methodology", analysis::TYPE_GST, 10},
        {"nw.pdf", "text mentions NET WORTH", analysis::TYPE_OTHER, 10},
        {"u.pdf", "UDIN verification print ICAI", analysis::TYPE_OTHER, 20},
        {"g.pdf", "", analysis::TYPE_GUMASTA, 40},
        {"p.pdf", "", analysis::TYPE_PROPRIETORSHIP, 40},
        {"n.pdf", "", analysis::TYPE_NETWORTH, 10},
        {"pan.pdf", "", analysis::TYPE_PAN, 60},
        {"a.pdf", "", analysis::TYPE_AADHAAR, 61},
        {"o.pdf", "", analysis::TYPE_OTHER, 90},
    };
    for (const Case& c : cases) {
        DocumentItem d;
        d.path = std::string("/b/") + c.name;
        d.text = c.text;
        d.type = c.type;
        EXPECT_EQ(detail::supporting_rank(d), c.rank) << c.name;
    }
    DocumentItem emd;
    emd.path = "/t/receipt.pdf";
    emd.text = "earnest money";
    EXPECT_EQ(detail::receipt_rank(emd), 0);
    emd.text = "PEMDA";  // EMD only as a whole word
    EXPECT_EQ(detail::receipt_rank(emd), 2);
    emd.text = "document fee";
    EXPECT_EQ(detail::receipt_rank(emd), 1);
}

}  // namespace
}  // namespace ovn::assembly
