/*
 * Matches payment receipts to the selected RFPs and places the signature on a receipt page.
 * Matching adds up points for the references, names and folders a receipt shares with an RFP, and
 * accepts the best one only if it is strong enough and clear of the second. Receipts left over are
 * dealt out by position when the counts fit, and marked so; otherwise they are returned as
 * unresolved. Separately, the wording of a page, or its being a single picture, decides its
 * layout, and the layout decides where the signature is centred.
 */
#include "app/assembly/receipts.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/assembly/page_objects_p.h"
#include "app/assembly/receipts_p.h"
#include "app/common/regex.h"
#include "app/common/text.h"
#include "app/common/utf8.h"
#include "app/signatures/signature_draw.h"

namespace ovn::assembly {

namespace fs = std::filesystem;
using analysis::DocumentItem;
using analysis::RfpRecord;

namespace {

// The folder of a file as compared between receipts and RFPs: absolute,
// separators and letter case made uniform. Empty when it cannot be made.
std::string folder_key(const std::string& path) {
    // The error code overload keeps a path that cannot be resolved from throwing; such a path gets
    // the empty key, which callers must treat as matching nothing.
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path), ec);
    if (ec || path.empty())
        return {};
    // lexically_normal resolves "." and ".." in the text without touching the disk, so
    // "/bids/a/../B/rfp.pdf" and "/bids/b/slip.pdf" both give "/BIDS/B".
    return upper(abs.lexically_normal().parent_path().generic_string());
}

bool contains(const std::string& haystack, const std::string& needle) {
    // find reports an empty needle at position 0 of any text, so without the first test a blank
    // RFP field would score as a match.
    return !needle.empty() && haystack.find(needle) != std::string::npos;
}

}  // namespace

namespace detail {

std::vector<std::string> receipt_words(std::string_view value) {
    static const std::set<std::string> COMMON = {"LOK",   "SEVA",     "KENDRA", "TEHSIL", "OFFICE",
                                                 "DISTRICT", "URBAN", "RURAL",  "TENDER", "PAYMENT",
                                                 "FEES",  "FEE",      "EMD"};
    static const Regex WORD("[A-Z0-9]{4,}", Regex::CaseSensitive);
    std::vector<std::string> words;
    // Upper-cased before the search because the pattern knows capitals and digits only.
    const std::string upper_value = upper(value);
    for (const Regex::Match& m : WORD.find_all(upper_value)) {
        std::string w(m.group());
        // The list itself is searched for repeats, which keeps the words in reading order. "Seva
        // Kendra Sehore, Tehsil Sehore" leaves just SEHORE.
        if (!COMMON.count(w) && std::find(words.begin(), words.end(), w) == words.end())
            words.push_back(std::move(w));
    }
    return words;
}

// Points add up, so weak hints can support each other: 1200 for the full reference, 500 per long
// number, 600 for the LSK name, up to 360 for its words, 40 for the district and 30, 180 or 900
// for folders. The acceptance limits in assign_payment_receipts are set against these weights, so
// a change to one side needs a look at the other.
int payment_affinity(const DocumentItem& receipt, const RfpRecord& rfp,
                     const std::vector<RfpRecord>& selected) {
    static const Regex DIGIT_RUN("[0-9]{5,}", Regex::CaseSensitive);
    const std::string text =
        upper(base_name(receipt.path) + "\n" + std::string(utf8_prefix(receipt.text, 20000)));
    const std::string squashed = squash(text);
    int score = 0;

    // References shorter than 6 characters once squashed are skipped, as they could turn up by
    // chance inside other numbers.
    const std::string ref = squash(rfp.ref_no);
    if (ref.size() >= 6 && contains(squashed, ref))
        score += 1200;
    // The space keeps the last digits of one number from running into the first digits of the next
    // and forming a run that neither has.
    const std::string numbers = rfp.ref_no + " " + rfp.nit_no;
    for (const Regex::Match& m : DIGIT_RUN.find_all(numbers))
        if (contains(squashed, std::string(m.group())))
            score += 500;

    const std::string lsk = analysis::clean_lsk_name(rfp.lsk);
    const std::string lsk_squashed = squash(lsk);
    if (lsk_squashed.size() >= 5 && contains(squashed, lsk_squashed))
        score += 600;
    int word_points = 0;
    for (const std::string& w : receipt_words(lsk))
        if (contains(text, w))
            word_points += 90;
    // Four matching words reach the cap of 360; a fifth adds nothing. Loose words thus stay below
    // the 600 given for the whole name.
    score += std::min(word_points, 360);

    const std::string district = squash(rfp.district);
    // At 40 points a district can tip a close decision but never carry a receipt past the minimum
    // of 180 by itself.
    if (district.size() >= 4 && contains(squashed, district))
        score += 40;

    const std::string rfp_folder = folder_key(rfp.path);
    if (!rfp_folder.empty()) {
        if (folder_key(receipt.path) == rfp_folder) {
            // Counts the selected RFPs that lie in this RFP's folder, itself included. Alone
            // there, it gets 900 for a receipt beside it; when several share the folder, the
            // receipt's place says little about which one it belongs to, and they get 30.
            const auto sharing = std::count_if(selected.begin(), selected.end(), [&](const RfpRecord& r) {
                return folder_key(r.path) == rfp_folder;
            });
            score += sharing == 1 ? 900 : 30;
        }
        const std::string folder_name =
            squash(fs::path(rfp.path).lexically_normal().parent_path().filename().string());
        // The length test also covers a path without a folder part, whose name is empty. These 180
        // points are just the minimum needed for acceptance.
        if (folder_name.size() >= 4 && contains(squashed, folder_name))
            score += 180;
    }
    return score;
}

ReceiptLayout payment_receipt_signature_mode(const DocumentItem& item, const pdfedit::PdfPage* page) {
    std::string joined = base_name(item.path) + "\n" + item.text;
    std::optional<std::string> page_text;
    if (page) {
        // When the page cannot be read, the file name and the item's own text still decide. In the
        // picture test further down an unreadable page counts as one without text.
        page_text = pdf_page_text(*page);
        if (page_text)
            joined += "\n" + *page_text;
    }
    const std::string text = upper(joined);
    const std::string squashed = squash(text);
    // Settlement wording is tested before bank wording, so a text that holds both is taken as a
    // settlement report.
    if (contains(text, "REFUND/SETTLEMENT TENDERWISE REPORTS") ||
        contains(text, "BIDDER PAYMENT DETAILS") || contains(squashed, "PARKEDAMOUNTDETAILS") ||
        (contains(text, "REFUND AND SETTLEMENT DETAILS") && contains(text, "TENDER DETAILS")))
        return ReceiptLayout::SettlementReport;
    if (contains(text, "BANK RESPONSE ON PAYMENT DETAILS") ||
        contains(text, "ONLINE TRANSACTION HAS BEEN COMPLETED SUCCESSFULLY") ||
        contains(squashed, "BIDPAYMESSAGE") || contains(text, "INDUSIND BANK RESPONSE"))
        return ReceiptLayout::BankResponse;
    // A scanned page: the portal's settlement report is saved as one picture.
    if (page && norm(page_text.value_or("")).empty() && xobject_count(*page, true) == 1)
        return ReceiptLayout::SettlementReport;
    // What is left falls here: no known wording, together with either no page given, some text on
    // the page, or a number of pictures other than one.
    return ReceiptLayout::BankResponse;
}

}  // namespace detail

ReceiptAssignment assign_payment_receipts(const std::vector<RfpRecord>& selected_rfps,
                                          const std::vector<DocumentItem>& items) {
    std::vector<const DocumentItem*> receipts;
    for (const DocumentItem& item : items)
        if (item.type == analysis::TYPE_PAYMENT)
            receipts.push_back(&item);

    const std::size_t n = selected_rfps.size();
    ReceiptAssignment out;
    out.receipts.resize(n);
    // With nothing selected the receipts still come back, as unresolved, so that none is lost.
    if (n == 0 || receipts.empty()) {
        for (const DocumentItem* r : receipts)
            out.unresolved.push_back(*r);
        return out;
    }
    // A single RFP takes every receipt without scoring, and none of them is marked as given by
    // position.
    if (n == 1) {
        for (const DocumentItem* r : receipts)
            out.receipts[0].push_back({*r, false});
        return out;
    }

    std::vector<const DocumentItem*> unresolved;
    for (const DocumentItem* r : receipts) {
        std::vector<int> scores;
        for (const RfpRecord& rfp : selected_rfps)
            scores.push_back(detail::payment_affinity(*r, rfp, selected_rfps));
        // max_element takes the first of equal scores: a tie goes to the RFP selected first.
        const auto best_it = std::max_element(scores.begin(), scores.end());
        const int best = *best_it;
        std::vector<int> sorted = scores;
        // Sorting through reverse iterators gives descending order with equal scores kept, so in a
        // tie the runner-up equals the best and the lead is 0.
        std::sort(sorted.rbegin(), sorted.rend());
        const int runner_up = sorted.size() > 1 ? sorted[1] : -1;
        // A score below 180 is never accepted. From 180 to 599 a lead of 100 is needed: 300
        // against 200 passes, 300 against 210 does not. From 600 upwards the score is enough, even
        // 620 against 610.
        if (best >= 180 && (best - runner_up >= 100 || best >= 600))
            out.receipts[static_cast<std::size_t>(best_it - scores.begin())].push_back({*r, false});
        else
            unresolved.push_back(r);
    }
    if (unresolved.empty())
        return out;

    std::vector<std::size_t> empty;
    for (std::size_t i = 0; i < n; ++i)
        if (out.receipts[i].empty())
            empty.push_back(i);
    // As many receipts left as RFPs without one: they are paired in list order. With three RFPs of
    // which the second was matched by score, two leftover receipts go to the first and the third.
    if (!empty.empty() && unresolved.size() == empty.size()) {
        for (std::size_t k = 0; k < unresolved.size(); ++k)
            out.receipts[empty[k]].push_back({*unresolved[k], true});
    } else if (unresolved.size() == n) {
        // Reached only when some RFP already has a receipt by score, since otherwise the case
        // before would have applied. Each RFP gets one more, in order.
        for (std::size_t k = 0; k < n; ++k)
            out.receipts[k].push_back({*unresolved[k], true});
    } else if (empty.size() == n && unresolved.size() % n == 0) {
        // Nothing was matched by score and the receipts divide evenly, so they are dealt round:
        // with 2 RFPs and 4 receipts, the first and third go to one RFP, the second and fourth to
        // the other.
        for (std::size_t k = 0; k < unresolved.size(); ++k)
            out.receipts[k % n].push_back({*unresolved[k], true});
    } else {
        for (const DocumentItem* r : unresolved)
            out.unresolved.push_back(*r);
    }
    return out;
}

std::string_view receipt_layout_name(ReceiptLayout layout) {
    return layout == ReceiptLayout::SettlementReport ? "SETTLEMENT_REPORT" : "BANK_RESPONSE";
}

signatures::Position payment_receipt_signature_position(const pdfedit::PdfPage& page,
                                                        const signatures::SignatureAsset& sig,
                                                        ReceiptLayout mode) {
    const signatures::SignatureSize signature = signatures::signature_size(sig);
    const fz_rect box = detail::media_box(page);
    const double W = static_cast<double>(box.x1) - box.x0;
    const double H = static_cast<double>(box.y1) - box.y0;
    const double w = signature.width;
    const double h = signature.height;
    const bool settlement = mode == ReceiptLayout::SettlementReport;
    // The fractions give the centre of the signature measured from the lower-left corner of the
    // page. On a 612 by 792 page a settlement report has its centre near (376.5, 211.0), so a
    // signature of 120 by 60 starts near (316.5, 181.0), at least 8 points inside every edge.
    const double cx = (settlement ? 0.6152 : 0.6163) * W;
    const double cy = (settlement ? 0.2664 : 0.3650) * H;
    // Clamped low end last: a signature wider than the page still starts on it.
    const double x = std::max(8.0, std::min(cx - w / 2, W - w - 8));
    const double y = std::max(8.0, std::min(cy - h / 2, H - h - 8));
    // The position was worked out from the corner of the box; adding the corner back keeps it
    // right for pages whose MediaBox does not start at 0, 0.
    return {box.x0 + x, box.y0 + y};
}

}  // namespace ovn::assembly
