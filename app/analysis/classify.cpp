#include "app/analysis/classify.h"

#include <filesystem>
#include <initializer_list>

#include "app/analysis/document_item.h"
#include "app/common/regex.h"
#include "app/common/text.h"

namespace ovn::analysis {
namespace {

bool has(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

bool has_any(std::string_view hay, std::initializer_list<std::string_view> needles) {
    for (auto n : needles)
        if (has(hay, n))
            return true;
    return false;
}

// The squashed form of text that upper() has made: every character that
// squashes to A-Z or 0-9 already is one, so its bytes are kept without
// decoding the text again.
std::string squash_upper(std::string_view upper_text) {
    std::string out;
    out.reserve(upper_text.size());
    for (char c : upper_text)
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out.push_back(c);
    return out;
}

// The document's title: one of its first lines names it a notice inviting
// tenders ("NOTICE INVITING TENDER", "e-Tender Notice", a heading "NIT").
// A "NIT No." field alone does not: receipts print one too.
bool titled_as_nit(std::string_view upper_text) {
    static const Regex NIT_HEADING("^[^A-Z0-9]*(?:[A-Z]+[\\s-]+){0,2}NIT[^A-Z0-9]*$",
                                   Regex::CaseSensitive | Regex::DollarEndOnly);
    constexpr int TITLE_LINES = 8;
    int seen = 0;
    size_t from = 0;
    while (seen < TITLE_LINES && from < upper_text.size()) {
        size_t end = upper_text.find('\n', from);
        if (end == std::string_view::npos)
            end = upper_text.size();
        const std::string_view line = upper_text.substr(from, end - from);
        from = end + 1;
        const std::string squashed = squash_upper(line);
        if (squashed.empty())
            continue;
        ++seen;
        if (has_any(squashed, {"NOTICEINVITING", "TENDERNOTICE"}) || has(line, "(NIT)") ||
            NIT_HEADING.found_in(line))
            return true;
    }
    return false;
}

// What only a receipt shows: the number of a payment (transaction, UTR,
// challan, receipt, bank reference) together with its status or a word
// saying the money was paid or received.
bool shows_payment_made(std::string_view upper_text) {
    static const Regex NUMBER(
        "\\b(?:TRANSACTION|TXN|UTR|CHALLAN|RECEIPT|BANK\\s*REF(?:ERENCE)?)\\s*"
        "(?:ID|NO|NUMBER|REF(?:ERENCE)?)?\\s*\\.?\\s*[:#\\-]?\\s*[A-Z0-9/_-]*\\d{3,}",
        Regex::CaseSensitive);
    static const Regex MADE(
        "\\bSTATUS\\s*[:\\-]?\\s*(?:SUCCESS|SUCCESSFUL|PAID|COMPLETED|APPROVED|CONFIRMED)\\b|"
        "\\b(?:PAID|RECEIVED|DEPOSITED)\\b",
        Regex::CaseSensitive);
    return NUMBER.found_in(upper_text) && MADE.found_in(upper_text);
}

}  // namespace

std::string classify(std::string_view path, std::string_view text) {
    // ^ and $ stand only at the very start and end of U.
    static const Regex CORRIGENDUM_RE(
        "\\b(?:CORRIGENDUM|ADDENDUM)\\s*(?:NO\\.?|DATED|TO\\s+RFP)\\b", Regex::DollarEndOnly);
    static const Regex EMD_RE("(^|[^A-Z])EMD([^A-Z]|$)", Regex::DollarEndOnly);
    static const Regex NIT_NAME_RE("\\bNIT\\b", Regex::DollarEndOnly);

    const std::string N = upper(base_name(path));
    const std::string upper_text = upper(text);
    const std::string U = N + "\n" + upper_text;
    const std::string S = squash_upper(U);

    if (has_any(N,
                {"CORRIGENDUM", "ADDENDUM", "CLARIFICATION", "ORRIGENDUM", "PRE-BID", "PRE BID"}) ||
        CORRIGENDUM_RE.found_in(utf8_prefix(U, 1800)))
        return TYPE_POST_RFP;
    if (has(S, "REQUESTFORPROPOSAL") && has(S, "LOKSEVAKENDRA"))
        return TYPE_RFP;
    const bool money =
        has_any(S, {"TENDERFEE", "DOCUMENTFEE", "EARNESTMONEY"}) || EMD_RE.found_in(U);
    const bool paid = has_any(U, {"PAYMENT", "TRANSACTION", "RECEIPT", "CHALLAN"}) ||
                      has_any(S, {"BANKRESPONSE", "PAYMENTSTATUS", "BIDSUBMISSION", "TENDERID"});
    // A notice inviting tenders names the fee, the EMD and the tender IDs
    // too; it is a receipt only when it shows a payment made.
    if (money && paid)
        return titled_as_nit(upper_text) && !shows_payment_made(upper_text) ? TYPE_NIT
                                                                            : TYPE_PAYMENT;
    if (has_any(S, {"NOTICEINVITINGTENDER", "TENDERNOTICE"}) || has(U, "(NIT)") ||
        NIT_NAME_RE.found_in(N))
        return TYPE_NIT;
    if (has_any(U, {"PRE-BID", "PRE BID"}))
        return TYPE_POST_RFP;
    if (has(U, "UDYAM REGISTRATION") || has(N, "MSME"))
        return TYPE_MSME;
    if (has(U, "FORM GST REG-06") || (has(N, "GST") && has(U, "REGISTRATION")))
        return TYPE_GST;
    if (has_any(U, {"NET WORTH", "NETWORTH", "UDIN:"}))
        return TYPE_NETWORTH;
    if (has(U, "AADHAAR") || has(N, "AADHAR"))
        return TYPE_AADHAAR;
    if (has_any(U, {"INCOME TAX DEPARTMENT", "PAN CARD"}) || has(N, "PANCARD"))
        return TYPE_PAN;
    if (has(N, "GUMASTA") || (has(U, "COMMERCIAL ESTABLISHMENT") && has(U, "REGISTRATION")))
        return TYPE_GUMASTA;
    if (has_any(N, {"PROPRIETORSHIP", "BANK DETAILS"}))
        return TYPE_PROPRIETORSHIP;
    if (has(squash_upper(N), "LETTERHEAD") || has_any(U, {"LETTER HEAD", "LETTERHEAD"}))
        return TYPE_LETTERHEAD;
    return TYPE_OTHER;
}

}  // namespace ovn::analysis
