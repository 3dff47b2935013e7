/*
 * Signs chosen pages of a PDF and puts the result in place only after it has been written and read
 * back. sign_pdf_file checks the picture first, then the document and the page numbers, and hands
 * the pages to sign_pages together with a second, separately opened copy on which free space is
 * measured. If drawing, saving or the read-back check fails, the same steps run once more on a
 * document rebuilt from copied pages. Both tries write to a working file beside the output, which
 * is renamed at the end or removed when both report a problem.
 */
#include "app/signatures/sign_document.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/common/atomic_file.h"
#include "app/pdf/save.h"
#include "app/pdf/document.h"
#include "app/pdf/document_budget.h"
#include "app/pdf/handles.h"
#include "app/pdf/output_check.h"
#include "app/pdf/page_copy.h"
#include "app/pdf/page_repair.h"
#include "app/pdfedit/edit_session.h"
#include "app/signatures/selection.h"
#include "app/signatures/signature_draw.h"

namespace ovn::signatures {
namespace {

// `list` is the whole page list and serves only the message, so the operator sees what they typed
// and not just the broken piece.
int parse_number(std::string_view s, std::string_view list) {
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must use up the whole text: "3x" stops early and is refused, as are an empty
    // piece and a value too large for int.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw std::invalid_argument("Page list \"" + std::string(list) +
                                    "\" is not understood; write it as 1,3,5-7");
    return v;
}

// Strips blanks only; a tab stays and makes parse_number refuse the piece.
std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

// Each PdfError that leaves here names the file, since the operator may be handling several.
pdf::Document open_input(const std::filesystem::path& input) {
    try {
        pdf::Document doc = pdf::Document::open(input);
        if (!doc.pdf())
            throw pdf::PdfError("Not a PDF file: " + input.filename().string());
        if (doc.needs_password())
            throw pdf::PdfError(input.filename().string() +
                                " is protected by a password and cannot be signed. Remove the "
                                "password in a PDF reader and sign the saved copy.");
        return doc;
    } catch (const pdf::PdfError& e) {
        const std::string text = e.what();
        // The two errors thrown above land in this handler too. They already carry the file name
        // and pass through unchanged; only a text without it gets the prefix.
        if (text.find(input.filename().string()) != std::string::npos)
            throw;
        throw pdf::PdfError(input.filename().string() + " cannot be read as a PDF: " + text);
    }
}

void sign_pages(pdf::Document& doc, const pdf::Document& source, SignReport& report,
                const std::vector<int>& numbers, const SignOptions& options) {
    // Damaged content and /UserUnit pages are made fit to draw on, in the
    // measured copy the same way, so both measure alike.
    for (int n : numbers) {
        try {
            pdf::prepare_page_for_drawing(doc.ctx(), doc.pdf(), n - 1);
            pdf::prepare_page_for_drawing(source.ctx(), source.pdf(), n - 1);
        } catch (const pdf::PdfError& e) {
            throw pdf::PdfError("Page " + std::to_string(n) + " cannot be signed: " + e.what());
        }
    }
    // Opened after all pages are prepared, so the session works on the repaired content from the
    // start.
    pdfedit::EditSession session(doc.pdf());
    const SignatureFamily family =
        options.initial ? SignatureFamily::Ordinary : SignatureFamily::Published;
    for (int n : numbers) {
        try {
            const pdfedit::PdfPage page = session.page(n - 1);
            // Must come before choose_signature_spot, which otherwise finds no pictures or
            // drawings to avoid. The same index is used in both documents, so `source` must have
            // its pages in the order of `doc`.
            session.measure_page(page, source.get(), n - 1);
            const SignatureSpot spot = choose_signature_spot(session, page, report.asset, family);
            add_signature(session, page, &report.asset, spot.x, spot.y);
            session.forget_measure(page);
            // Recorded only once the page is drawn, with the spot really used.
            report.pages.push_back(SignedPage{n, spot});
        } catch (const pdf::PdfError& e) {
            throw pdf::PdfError("Page " + std::to_string(n) + " cannot be signed: " + e.what());
        }
    }
}

}  // namespace

// Keeps the order given and drops repeats, so no page is signed twice: "3,1-4" gives 3, 1, 2, 4.
std::vector<int> parse_page_list(std::string_view list, int page_count) {
    std::vector<int> out;
    size_t start = 0;
    // The test is <= so that the piece after a last comma is read as well: "1," ends in an empty
    // piece and is refused, and so is an empty list.
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string part = trimmed(list.substr(start, comma - start));
        // Only the first dash splits the piece. "1-3-5" leaves "3-5" as the upper end and "-3"
        // leaves an empty lower end; parse_number refuses both.
        const size_t dash = part.find('-');
        int from = 0, to = 0;
        if (dash == std::string::npos) {
            from = to = parse_number(part, list);
        } else {
            from = parse_number(trimmed(std::string_view(part).substr(0, dash)), list);
            to = parse_number(trimmed(std::string_view(part).substr(dash + 1)), list);
        }
        // Checked before the range is expanded, so "1-999999999" fails at once instead of filling
        // the list.
        if (from < 1 || to < from || to > page_count)
            throw std::invalid_argument("Pages " + part + " are not in the file, which has " +
                                        std::to_string(page_count) + " page(s)");
        for (int p = from; p <= to; ++p)
            if (std::find(out.begin(), out.end(), p) == out.end())
                out.push_back(p);
        start = comma + 1;
    }
    return out;
}

SignReport sign_pdf_file(const std::filesystem::path& input,
                         const std::filesystem::path& signature_image,
                         const std::filesystem::path& output, const SignOptions& options) {
    SignReport report;
    report.normalized = normalize_signature_image(signature_image);
    report.asset.path = report.normalized.path;
    report.asset.width = report.normalized.width;
    report.asset.height = report.normalized.height;
    // Tested before the size, so a damaged picture gets its own message even when a width could be
    // read from it.
    if (report.normalized.damaged)
        throw SignatureError(SIGNATURE_DAMAGED_MESSAGE);
    if (report.normalized.width <= 0)
        throw SignatureError("The signature / seal image " + signature_image.filename().string() +
                             " cannot be read as a picture. Select a PNG, JPEG, BMP, TIFF, GIF "
                             "or WebP image of the signature.");
    if (const std::string problem = signature_problem(report.asset); !problem.empty())
        throw SignatureError(problem);

    pdf::Document doc = open_input(input);
    if (const std::string why = pdf::document_budget_problem(doc); !why.empty())
        throw pdf::PdfError(input.filename().string() + " is not signed: " + why + ".");
    report.page_count = doc.page_count();
    if (report.page_count <= 0)
        throw pdf::PdfError("The PDF has no pages: " + input.filename().string());
    // No pages named means the whole document. Numbers stay 1-based until sign_pages subtracts
    // one.
    std::vector<int> numbers = options.pages;
    if (numbers.empty()) {
        for (int i = 1; i <= report.page_count; ++i)
            numbers.push_back(i);
    }
    for (int n : numbers)
        if (n < 1 || n > report.page_count)
            throw std::invalid_argument("Page " + std::to_string(n) +
                                        " is not in the file, which has " +
                                        std::to_string(report.page_count) + " page(s)");

    pdf::OutputExpectation expected;
    expected.pages = report.page_count;
    expected.may_be_encrypted = pdf::pdf_is_encrypted(input);
    expected.picture_width = report.normalized.width;
    expected.picture_height = report.normalized.height;
    expected.picture_pages = options.pages;
    expected.shown_name = output.filename().string();
    // "bid.pdf" is worked on as "bid.pdf.signing.tmp" in the same folder. The output path is
    // untouched until the final rename, so an input at that same path can still be opened for the
    // second try.
    std::filesystem::path working = output;
    working += ".signing.tmp";
    // Signs `target` (measured on `source`), writes it under the working
    // name and reads it back: empty, or what is wrong with it.
    const auto attempt = [&](pdf::Document& target, const pdf::Document& source) -> std::string {
        // A first try may have recorded some pages before it failed; without this the second would
        // list them twice.
        report.pages.clear();
        try {
            sign_pages(target, source, report, numbers, options);
            write_file_atomically(working, pdf::write_to_memory(target.pdf()), ".part");
        } catch (const pdf::PdfError& e) {
            return e.what();
        }
        return pdf::written_pdf_problem(working, expected);
    };
    std::string problem;
    {
        // The untouched file measures each page: its pictures and drawings
        // count as occupied besides the text.
        const pdf::Document source = open_input(input);
        problem = attempt(doc, source);
    }
    if (!problem.empty()) {
        // MuPDF repaired the file while reading it and the save lost what
        // was drawn, or an object of it cannot be written: its pages are
        // copied into a new document and signed there.
        try {
            // Opened afresh because sign_pages also prepares pages in the copy it measures on, so
            // the first one is no longer as read from disk.
            const pdf::Document source = open_input(input);
            pdf::Document rebuilt = pdf::copy_of_pages(source);
            problem = attempt(rebuilt, source);
        } catch (const pdf::PdfError& e) {
            // Replaces the first problem, so the final message tells why the second try failed.
            problem = e.what();
        }
    }
    std::error_code ec;
    if (!problem.empty()) {
        // The error code is ignored here: a leftover working file must not hide the reason the
        // signing failed.
        std::filesystem::remove(working, ec);
        throw pdf::PdfError(input.filename().string() + " could not be signed: " + problem +
                            " Open the file in a PDF reader, save or print it as a new PDF, and "
                            "sign that copy.");
    }
    // Replaces a file already at the output path, and only with a result that passed the read-back
    // check.
    std::filesystem::rename(working, output, ec);
    if (ec) {
        std::filesystem::remove(working, ec);
        throw std::system_error(ec, "rename " + output.string());
    }
    return report;
}

}  // namespace ovn::signatures
