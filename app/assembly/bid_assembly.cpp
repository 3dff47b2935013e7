/*
 * Builds the complete bid PDF from the RFP, payment receipts, tender documents and the bidder's
 * own papers. generate_exact drives the work: it locates the ten annexures, appends pages to a
 * BidDocument in bid order, runs the fill steps, signs what the fills left unsigned, checks for
 * overprinting and saves. Justification, reference stamping and letterhead then work on the
 * written file, so they must follow the save. Two numberings run side by side, zero-based RFP
 * pages and zero-based output pages, with output_index joining them for the annexure block.
 * Unreadable attachments are noted in the report, whereas trouble with the RFP itself stops the
 * bid.
 */
#include "app/assembly/bid_assembly.h"

#include <algorithm>
#include <memory>
#include <set>

#include "app/analysis/annexure_headings.h"
#include "app/assembly/bid_assembly_p.h"
#include "app/assembly/bid_error.h"
#include "app/assembly/blank_pages.h"
#include "app/assembly/blank_pages_p.h"
#include "app/assembly/page_objects_p.h"
#include "app/assembly/receipts_p.h"
#include "app/common/regex.h"
#include "app/common/text.h"
#include "app/common/utf8.h"
#include "app/pdf/document.h"
#include "app/pdf/document_budget.h"
#include "app/pdf/page_copy.h"
#include "app/pdf/page_repair.h"
#include "app/pdfedit/page_check.h"
#include "app/pdfedit/text_geometry.h"
#include "app/signatures/signature_draw.h"

namespace ovn::assembly {

namespace fs = std::filesystem;
using analysis::DocumentItem;

// Indexed like AnnexurePages, from zero: entry 2 is ANNEXURE-III. Used here only to word error
// messages.
const std::array<const char*, 10> ANNEXURE_SHORT_NAMES = {
    "ANNEXURE-I",   "ANNEXURE-II", "ANNEXURE-III", "ANNEXURE-IV", "ANNEXURE-V",
    "ANNEXURE-VI",  "ANNEXURE-VII", "ANNEXURE-VIII", "ANNEXURE-IX", "ANNEXURE-X"};

namespace {

// "Page {n} of the source RFP could not be read ... no silent placement was made."
std::string blank_required_page_message(int page_number) {
    // Expects a page number counted from one, which is how removed_blank_pages stores it.
    return "Page " + std::to_string(page_number) +
           " of the source RFP could not be read (it may be scanned/image-only with no "
           "extractable content, or corrupted) and was skipped. PDF layout needs manual review; "
           "no silent placement was made.";
}

}  // namespace

namespace {

// A bid this program made before, final or draft, left among the inputs.
bool earlier_output(const DocumentItem& item) {
    // A substring test, so a renamed copy such as "final_technical_bid (2).pdf" is still
    // recognised. Without it an old bid would be bound into the new one.
    const std::string name = upper(base_name(item.path));
    return name.find("FINAL_TECHNICAL_BID") != std::string::npos ||
           name.find("DRAFT_TECHNICAL_BID") != std::string::npos;
}

bool has(const std::string& text, const char* needle) {
    return text.find(needle) != std::string::npos;
}

// Stable, so items with equal keys keep their input order. The key is computed again for each
// comparison, which means the rank functions below run many times per item.
template <class Key>
std::vector<DocumentItem> sorted_by(std::vector<DocumentItem> items, Key key) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const DocumentItem& a, const DocumentItem& b) { return key(a) < key(b); });
    return items;
}

}  // namespace

namespace detail {

// Lower ranks are placed first: earnest money 0, tender or document fee 1, anything else 2. A
// receipt that mentions both kinds gets 0, because that test comes first.
int receipt_rank(const DocumentItem& item) {
    static const Regex EMD("\\bEMD\\b");
    // The newline keeps the end of the file name from joining the first word of the text. Only the
    // start of the text is searched, so a phrase beyond the limit does not affect the rank.
    const std::string text =
        upper(base_name(item.path) + "\n" + std::string(utf8_prefix(item.text, 8000)));
    if (EMD.found_in(text) || has(text, "EARNEST MONEY"))
        return 0;
    if (has(text, "TENDER FEE") || has(text, "DOCUMENT FEE"))
        return 1;
    return 2;
}

// Sort group by type alone, lowest first. The RFP and payments are filtered out by
// ordered_tender_documents before this is asked.
int tender_document_group(const DocumentItem& item) {
    if (item.type == analysis::TYPE_NIT)
        return 0;
    if (item.type == analysis::TYPE_POST_RFP)
        return 10;
    if (item.type == analysis::TYPE_OTHER)
        return 20;
    return 50;
}

// The first matching test wins, so the order of the tests is part of the result. Wording is tried
// before type: a PAN item whose text contains "NET WORTH" gets 10, not 60.
int supporting_rank(const DocumentItem& item) {
    const std::string u =
        upper(base_name(item.path) + "\n" + std::string(utf8_prefix(item.text, 16000)));
    const std::string& t = item.type;
    // Both halves are required; a paper that merely mentions the annexure falls through to the
    // later tests.
    if (has(u, "ANNEXURE III") &&
        (has(u, "CHARTERED ACCOUNTANT") || has(u, "CA/") || has(u, "STATUTORY AUDITOR")))
        return 0;
    if (has(u, "METHODOLOGY") || has(u, "NET WORTH") || has(u, "NETWORTH"))
        return 10;
    if (has(u, "UDIN") && (has(u, "VERIFY") || has(u, "VERIFICATION") || has(u, "ICAI")))
        return 20;
    if (t == analysis::TYPE_MSME || t == analysis::TYPE_GST || t == analysis::TYPE_GUMASTA ||
        t == analysis::TYPE_PROPRIETORSHIP)
        return 40;
    // Catches net worth papers whose name and searched text lack the words above, such as a scan
    // without text, and gives them the same rank.
    if (t == analysis::TYPE_NETWORTH)
        return 10;
    if (t == analysis::TYPE_PAN)
        return 60;
    if (t == analysis::TYPE_AADHAAR)
        return 61;
    return 90;
}

std::vector<DocumentItem> ordered_receipts(const std::vector<DocumentItem>& items) {
    std::vector<DocumentItem> receipts;
    for (const DocumentItem& item : items)
        if (item.type == analysis::TYPE_PAYMENT && !earlier_output(item))
            receipts.push_back(item);
    // Pairs compare rank first, then the lower-cased file name: "b.pdf" with rank 0 comes before
    // "a.pdf" with rank 1.
    return sorted_by(std::move(receipts), [](const DocumentItem& i) {
        return std::make_pair(receipt_rank(i), lower_ascii(base_name(i.path)));
    });
}

std::vector<DocumentItem> ordered_tender_documents(const std::vector<DocumentItem>& items) {
    std::vector<DocumentItem> docs;
    // The RFP is skipped because generate_exact copies its pages itself, and payments because they
    // already stand at the front. Taking either here would put it in the bid twice.
    for (const DocumentItem& item : items)
        if (item.source == analysis::SOURCE_TENDER && item.type != analysis::TYPE_RFP &&
            item.type != analysis::TYPE_PAYMENT && !earlier_output(item))
            docs.push_back(item);
    return sorted_by(std::move(docs), [](const DocumentItem& i) {
        return std::make_pair(tender_document_group(i), lower_ascii(base_name(i.path)));
    });
}

std::vector<DocumentItem> ordered_supporting_documents(const std::vector<DocumentItem>& items) {
    std::vector<DocumentItem> docs;
    // Letterheads are left out because uploaded_letterhead_item hands them to the letterhead step
    // instead of binding them as pages.
    for (const DocumentItem& item : items)
        if (item.source == analysis::SOURCE_BIDDER && item.type != analysis::TYPE_PAYMENT &&
            item.type != analysis::TYPE_LETTERHEAD && !earlier_output(item))
            docs.push_back(item);
    return sorted_by(std::move(docs), [](const DocumentItem& i) {
        return std::make_pair(supporting_rank(i), i.upload_index.value_or(analysis::NO_UPLOAD_INDEX));
    });
}

// Returns the first letterhead in the list that is a regular file on disk. The error_code overload
// makes a failed file query count as "no" instead of throwing.
std::optional<DocumentItem> uploaded_letterhead_item(const std::vector<DocumentItem>& items) {
    for (const DocumentItem& item : items) {
        std::error_code ec;
        if (item.source == analysis::SOURCE_BIDDER && item.type == analysis::TYPE_LETTERHEAD &&
            fs::is_regular_file(item.path, ec))
            return item;
    }
    return std::nullopt;
}

}  // namespace detail

namespace {

// Decides how the signing pass treats a page. Annexure also tells append to leave the page's units
// alone.
enum class Role { Receipt, Cover, Annexure, Published, Supporting };

// The layout matters for receipts only. It holds the default until the receipt callback in
// generate_exact sets it.
struct OutputPage {
    Role role;
    ReceiptLayout layout = ReceiptLayout::BankResponse;
};

// The output document while it is built: its pages and what each one is.
class BidDocument {
public:
    explicit BidDocument(fz_context* ctx) : ctx_(ctx), doc_(pdf::new_pdf_document(ctx)) {}

    pdf_document* get() const { return doc_.get(); }
    // Counts the recorded roles, not the pages in the PDF. The two agree as long as pages enter
    // through append.
    int size() const { return static_cast<int>(pages_.size()); }
    const OutputPage& role(int index) const { return pages_[static_cast<std::size_t>(index)]; }
    pdfedit::PdfPage page(int index) const { return pdfedit::pdf_page_at(doc_.get(), index); }

    // Copies one zero-based source page to the end and returns its output index. If the copy
    // itself throws, no role is recorded.
    int append(pdf::PageCopier& from, int source_page, OutputPage role) {
        const int index = from.append(source_page);
        // Damaged content would swallow the signature drawn after it. The
        // annexures are filled from measurements of the RFP's own pages, so
        // only the other pages are brought from a /UserUnit to points.
        try {
            pdf::prepare_page_for_drawing(ctx_, doc_.get(), index, role.role != Role::Annexure);
        } catch (const pdf::PdfError&) {
            // Left as it is: the read-back of the written bid judges it.
        }
        // Recorded even when preparation failed, since the page is already in the document.
        // Skipping it would shift the role of every later page by one.
        pages_.push_back(role);
        return index;
    }

    // Appends every page of a file; a file that cannot be read is noted and
    // left out (with any pages copied before the failure). `each` is called
    // with every appended page and may change it or its role.
    template <class Each>
    void append_file(const DocumentItem& item, Role role, const char* role_name,
                     std::vector<LeftOutFile>& left_out, Each each) {
        // Lives outside the try so the handler can report it. If copying the fourth page fails,
        // kept is 3 and those three pages stay in the bid.
        int kept = 0;
        try {
            const pdf::Document source = pdf::Document::open(item.path);
            if (!source.pdf())
                throw pdf::PdfError("not a PDF file");
            // Tested before copying starts, so a file over budget adds no pages and its reason
            // goes into the report.
            if (std::string why = pdf::document_budget_problem(source); !why.empty()) {
                left_out.push_back({item.path, role_name, 0, std::move(why)});
                return;
            }
            const int count = source.page_count();
            pdf::PageCopier copier(ctx_, doc_.get(), source.pdf());
            for (int n = 0; n < count; ++n) {
                const int index = append(copier, n, OutputPage{role});
                // Counted before the callback runs: a page whose callback throws has already been
                // appended.
                ++kept;
                // The reference points into pages_, so a callback must not keep it; the next
                // append may move the vector's storage.
                each(index, pages_.back());
            }
            if (count == 0)
                left_out.push_back({item.path, role_name, 0, {}});
        } catch (const pdf::PdfError&) {
            left_out.push_back({item.path, role_name, kept, {}});
        }
    }

private:
    fz_context* ctx_;
    pdf::PdfDocumentPtr doc_;
    std::vector<OutputPage> pages_;
};

// Takes a zero-based annexure number. The empty fallback is static because a reference to it is
// returned.
const std::vector<std::string>& body_anchors(int annexure) {
    static const std::vector<std::string> none;
    const auto it = analysis::ANNEXURE_BODY_ANCHORS.find(analysis::ANNEXURE_TITLES[static_cast<std::size_t>(annexure)]);
    return it == analysis::ANNEXURE_BODY_ANCHORS.end() ? none : it->second;
}

// Yields one zero-based RFP page per annexure; a negative value means the heading was not found.
AnnexurePages locate_annexures(analysis::PageTextReader& reader) {
    const auto found = analysis::find_headings(reader, analysis::ANNEXURE_TITLES);
    AnnexurePages p{};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = found.at(analysis::ANNEXURE_TITLES[i]);
    // I, VI and VII keep their heading pages; the others move to their form.
    for (int i : {1, 2, 3, 4, 7, 8, 9}) {
        std::size_t k = static_cast<std::size_t>(i);
        // A missing heading stays negative so that check_annexures can name it.
        if (p[k] >= 0)
            p[k] = analysis::resolve_body_page(reader, p[k], body_anchors(i));
    }
    return p;
}

// Gathers all missing names before throwing, so the message lists them together. Later code uses
// these values as page indexes without testing them again.
void check_annexures(const AnnexurePages& p, int page_count) {
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i] < 0)
            missing.emplace_back(ANNEXURE_SHORT_NAMES[i]);
    if (!missing.empty()) {
        std::string names;
        for (const std::string& m : missing)
            names += (names.empty() ? "" : ", ") + m;
        throw BidError(MSG_HEADINGS_MISSING + names + MSG_NO_UNSAFE_FALLBACK);
    }
    const bool ordered = 0 <= p[0] && p[0] < p[1] && p[1] <= p[2] && p[2] <= p[3] &&
                         p[3] <= p[4] && p[4] <= p[5] && p[5] <= p[6] && p[6] < p[7] &&
                         p[7] <= p[8] && p[8] < p[9] && p[9] < page_count;
    if (!ordered)
        throw BidError(MSG_ORDER);
}

// Every page of the annexure block, as filled and signed, against the
// district's own page: a fill that drew over a printed word stops the bid.
void check_filled_pages(pdfedit::EditSession& session, const PageList& pages,
                        const std::map<int, int>& output_index, const pdf::Document& base,
                        const AnnexurePages& p) {
    for (const auto& [s, index] : output_index) {
        // Dereferencing is valid because generate_exact fills a PageList entry for each key of
        // output_index.
        const pdfedit::PdfPage& page = *pages[static_cast<std::size_t>(s)];
        if (!session.measure_page(page, base.get(), s))
            continue;
        std::vector<std::string> covered;
        try {
            covered = pdfedit::words_drawn_over(session, page);
        } catch (const pdf::PdfError&) {
            // A page MuPDF cannot render is judged by the fills' own checks.
        }
        // Dropped before the result is looked at, so the measurement is released on the throwing
        // path too.
        session.forget_measure(page);
        if (covered.empty())
            continue;
        std::size_t annexure = 0;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i] <= s)
                annexure = i;
        // Quotes at most six words. The opening quote comes with the first word and the closing
        // one is in the message below.
        std::string words;
        for (std::size_t i = 0; i < covered.size() && i < 6; ++i)
            words += (words.empty() ? "\"" : " ") + covered[i];
        throw pdfedit::LayoutError(std::string(ANNEXURE_SHORT_NAMES[annexure]) +
                                   " fill would cover what this RFP page prints: " + words +
                                   "\". Manual review required.");
    }
}

// The last line of a text, trimmed.
std::string last_line(const std::string& text) {
    // Trailing breaks go first, otherwise text ending in a newline would give an empty last line:
    // "failed\nbad file\n" gives "bad file".
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' '))
        t.pop_back();
    const auto nl = t.find_last_of('\n');
    return norm(nl == std::string::npos ? t : t.substr(nl + 1));
}

}  // namespace

// Throws when the bid cannot be completed; otherwise the report lists files left out, blank pages
// removed and an unprinted reference. A throw from the steps after save_document leaves the
// written file at out_path.
BidReport generate_exact(const BidInputs& in, const BidSteps& steps) {
    BidReport report;
    fz_context* ctx = pdf::context();

    // Find the annexures.
    const pdf::Document base = pdf::Document::open(in.base_rfp);
    if (!base.pdf())
        throw pdf::PdfError("The RFP file is not a PDF document.");
    if (const std::string why = pdf::document_budget_problem(base); !why.empty())
        throw BidError("The RFP " + in.base_rfp.filename().string() + " cannot be used: " + why +
                       ". Manual review required.");
    const int page_count = base.page_count();
    analysis::PageTextReader reader = analysis::PageTextReader::open(in.base_rfp);
    const AnnexurePages p = locate_annexures(reader);
    check_annexures(p, page_count);

    BidDocument bid(ctx);

    // Payment receipts first.
    for (const DocumentItem& receipt : detail::ordered_receipts(in.items))
        bid.append_file(receipt, Role::Receipt, "payment receipt", report.left_out,
                        [&](int index, OutputPage& out) {
                            // The layout is chosen while the receipt's item is at hand; the
                            // signing pass later sees only the page and its role.
                            const pdfedit::PdfPage page = bid.page(index);
                            out.layout = detail::payment_receipt_signature_mode(receipt, &page);
                        });

    // Cover, then the annexure block without its accidental blank pages.
    pdf::PageCopier from_rfp(ctx, bid.get(), base.pdf());
    const int cover = bid.append(from_rfp, 0, {Role::Cover});
    std::map<int, int> output_index;  // source page -> output page
    for (int s = p[0]; s <= p[9]; ++s) {
        if (is_accidental_blank_rfp_page(pdfedit::pdf_page_at(base.pdf(), s)))
            report.removed_blank_pages.push_back(s + 1);
        else
            output_index[s] = bid.append(from_rfp, s, {Role::Annexure});
    }
    // A blank may go only if no annexure was located on it. Because this throws otherwise, the
    // later output_index.at calls for VIII and X find their entries.
    for (int s : report.removed_blank_pages)
        if (std::find(p.begin(), p.end(), s - 1) != p.end())
            throw BidError(blank_required_page_message(s));

    // Indexed by RFP page, not output page. Entries outside the annexure block and for removed
    // blanks stay empty.
    PageList pages(static_cast<std::size_t>(page_count));
    for (const auto& [s, index] : output_index)
        pages[static_cast<std::size_t>(s)] = bid.page(index);

    {
        // The enclosing braces end the session before the document is saved.
        pdfedit::EditSession session(bid.get());
        // Done before the first fill, while the copied pages still carry only what the RFP prints.
        for (const auto& [s, index] : output_index)
            session.measure_page(*pages[static_cast<std::size_t>(s)], base.get(), s);

        // Fills receive a null pointer when there is no signature. The signing pass dereferences
        // it, so it throws first in that case.
        const signatures::SignatureAsset* sig = in.sig ? &*in.sig : nullptr;
        const FillContext fill{session, pages, p, in.firm, in.rfp, in.same_district_rfps, sig,
                               in.prep_date, in.existing_slas, in.letterhead_required,
                               in.annex1_final_signs};
        // Annexure VII has no step in this list; a page no fill has signed is picked up by the
        // signing pass.
        for (const FillStep* step : {&steps.fill_annexure_i, &steps.fill_annexure_ii,
                                     &steps.fill_annexure_iii, &steps.fill_annexure_iv,
                                     &steps.fill_annexure_v, &steps.fill_annexure_vi,
                                     &steps.fill_annexure_viii, &steps.fill_annexure_ix,
                                     &steps.fill_annexure_x})
            (*step)(fill);
        // These measurements predate the fills; check_filled_pages takes fresh ones of the
        // finished pages.
        for (const auto& [s, index] : output_index)
            session.forget_measure(*pages[static_cast<std::size_t>(s)]);

        // The RFP's own pages after Annexure X, then the other tender documents.
        for (int s = p[9] + 1; s < page_count; ++s)
            bid.append(from_rfp, s, {Role::Published});
        for (const DocumentItem& doc : detail::ordered_tender_documents(in.items))
            bid.append_file(doc, Role::Published, "tender document", report.left_out,
                            [](int, OutputPage&) {});
        // The bidder's supporting documents, giant scans brought to A4.
        for (const DocumentItem& doc : detail::ordered_supporting_documents(in.items))
            bid.append_file(doc, Role::Supporting, "supporting document", report.left_out,
                            [&](int index, OutputPage&) {
                                // Resizing happens before the signing pass, so the initial is
                                // placed on the page at its final size.
                                detail::normalize_oversize_scanned_support_page(bid.page(index));
                            });

        // Signing pass: every page the fills did not sign gets the
        // signature or the initial.
        if (!sig)
            throw BidError(MSG_SIGNATURE_REQUIRED);
        for (int index = 0; index < bid.size(); ++index) {
            // Pages a fill signed keep that signature; a fill that found no
            // free spot on its page left it to this pass.
            if (signatures::page_signed(session, bid.page(index)))
                continue;
            const pdfedit::PdfPage page = bid.page(index);
            const OutputPage& out = bid.role(index);
            // The cover is recognised by its index, and its position comes from a step of its own.
            if (index == cover) {
                steps.add_signature(session, page, *sig,
                                    steps.rfp_cover_signature_position(session, page, *sig));
            } else if (out.role == Role::Receipt) {
                steps.add_signature(session, page, *sig,
                                    payment_receipt_signature_position(page, *sig, out.layout));
            } else if (out.role == Role::Published) {
                steps.add_signature(session, page, *sig,
                                    steps.published_page_signature_position(session, page, *sig));
            } else {
                // Reached by supporting pages and by annexure pages that no fill signed.
                steps.add_small_initial(session, page, *sig);
            }
        }
        // Runs after signing so that signatures and initials are checked as well, and before the
        // save so that a failure writes no file.
        check_filled_pages(session, pages, output_index, base, p);
    }

    // Write, then the post-steps on the written file.
    std::error_code ec;
    // A bare file name has no parent to create. The error code is not examined here.
    if (in.out_path.has_parent_path())
        fs::create_directories(in.out_path.parent_path(), ec);
    detail::save_document(bid.get(), in.out_path);
    report.page_count = bid.size();

    // Output indexes stay valid for the written file, as no page is added or removed between the
    // last append and the save.
    const int viii = output_index.at(p[7]);
    const int x = output_index.at(p[9]);
    // One request serves both annexures. For X only the output page, the number and the source
    // page change; the rest is shared.
    JustifyRequest justify{in.out_path, viii, "VIII", &in.firm, &in.rfp, in.existing_slas,
                           static_cast<int>(in.same_district_rfps.size()), in.base_rfp, p[7]};
    if (!steps.apply_annexure_justified_body(justify))
        throw BidError(MSG_VIII_REFLOW);
    justify.page_index = x;
    justify.annexure_no = "X";
    justify.source_page_index = p[9];
    if (!steps.apply_annexure_justified_body(justify))
        throw BidError(MSG_X_REFLOW);

    // A count below two is reported to the caller and does not stop the bid.
    if (steps.reference_needs_snippet(in.rfp.ref_no))
        report.reference_unprinted =
            steps.stamp_unicode_reference(in.out_path, in.base_rfp, in.rfp.ref_no) < 2;

    // An individual bidder gets no letterhead even when the RFP requires one.
    if (in.letterhead_required && profiles::bidder_type(in.firm) != "Individual") {
        LetterheadRequest request{in.out_path, {viii, x}, &in.firm, {}};
        // Without an uploaded letterhead the request keeps its default, and the step is still run.
        if (auto letterhead = detail::uploaded_letterhead_item(in.items))
            request.uploaded_letterhead = letterhead->path;
        const annexures::LetterheadOutcome done = steps.apply_annexure_letterhead(request);
        // Annexures VIII and X were both requested, so doing only one counts as failure.
        if (done.pages < 2) {
            std::string message = MSG_LETTERHEAD;
            // The error text may run over several lines; only its last one goes into the message,
            // and nothing is added when that is empty.
            if (const std::string detail_line = last_line(done.last_error); !detail_line.empty())
                message += " Technical detail: " + detail_line;
            throw BidError(message);
        }
    }
    return report;
}

}  // namespace ovn::assembly
