#include "app/signatures/sign_document.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

#include "app/common/atomic_file.h"
#include "app/pdf/save.h"
#include "app/pdf/document.h"
#include "app/pdf/handles.h"
#include "app/pdfedit/edit_session.h"
#include "app/signatures/selection.h"
#include "app/signatures/signature_draw.h"

namespace ovn::signatures {
namespace {

int parse_number(std::string_view s, std::string_view list) {
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw std::invalid_argument("Page list \"" + std::string(list) +
                                    "\" is not understood; write it as 1,3,5-7");
    return v;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

std::vector<int> parse_page_list(std::string_view list, int page_count) {
    std::vector<int> out;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string part = trimmed(list.substr(start, comma - start));
        const size_t dash = part.find('-');
        int from = 0, to = 0;
        if (dash == std::string::npos) {
            from = to = parse_number(part, list);
        } else {
            from = parse_number(trimmed(std::string_view(part).substr(0, dash)), list);
            to = parse_number(trimmed(std::string_view(part).substr(dash + 1)), list);
        }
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
    if (report.normalized.damaged)
        throw SignatureError(SIGNATURE_DAMAGED_MESSAGE);
    if (report.normalized.width <= 0)
        throw SignatureError("The signature / seal image " + signature_image.filename().string() +
                             " cannot be read as a picture. Select a PNG, JPEG, BMP, TIFF, GIF "
                             "or WebP image of the signature.");
    if (const std::string problem = signature_problem(report.asset); !problem.empty())
        throw SignatureError(problem);

    pdf::Document doc = pdf::Document::open(input);
    if (!doc.pdf())
        throw pdf::PdfError("Not a PDF file: " + input.filename().string());
    report.page_count = doc.page_count();
    if (report.page_count <= 0)
        throw pdf::PdfError("The PDF has no pages: " + input.filename().string());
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

    // The untouched file measures each page: its pictures and drawings count
    // as occupied besides the text.
    pdf::Document source = pdf::Document::open(input);
    pdfedit::EditSession session(doc.pdf());
    const SignatureFamily family =
        options.initial ? SignatureFamily::Ordinary : SignatureFamily::Published;
    for (int n : numbers) {
        try {
            const pdfedit::PdfPage page = session.page(n - 1);
            session.measure_page(page, source.get(), n - 1);
            const SignatureSpot spot = choose_signature_spot(session, page, report.asset, family);
            add_signature(session, page, &report.asset, spot.x, spot.y);
            session.forget_measure(page);
            report.pages.push_back(SignedPage{n, spot});
        } catch (const pdf::PdfError& e) {
            throw pdf::PdfError("Page " + std::to_string(n) + " cannot be signed: " + e.what());
        }
    }
    write_file_atomically(output, pdf::write_to_memory(doc.pdf()));
    return report;
}

}  // namespace ovn::signatures
