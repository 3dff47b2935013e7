/*
 * Builds a substitute bid source by copying pages from the model RFP and the district's RFP into a
 * new document. The model is required: it is checked first, and a missing or badly ordered one
 * ends in BidError. The district's file is optional, and the model's pages stand in for a cover or
 * Annexure IX it does not give. The page lists are settled before the first page is copied; the
 * copying then follows the order of the finished file.
 */
#include "app/assembly/model_rfp_fallback.h"

#include <memory>
#include <optional>
#include <vector>

#include "app/analysis/annexure_headings.h"
#include "app/assembly/bid_error.h"
#include "app/assembly/blank_pages.h"
#include "app/assembly/page_objects_p.h"
#include "app/pdf/document.h"
#include "app/pdf/page_copy.h"

namespace ovn::assembly {

namespace fs = std::filesystem;
using analysis::ANNEXURE_TITLES;
using analysis::PageTextReader;

namespace {

// The district's RFP when it opens as a PDF with pages; nothing otherwise.
std::optional<pdf::Document> open_target(const fs::path& path) {
    try {
        pdf::Document doc = pdf::Document::open(path);
        if (!doc.pdf() || doc.page_count() < 1)
            return std::nullopt;
        return doc;
    } catch (const pdf::PdfError&) {
        return std::nullopt;
    }
}

bool blank(const pdf::Document& doc, int page) {
    try {
        return is_accidental_blank_rfp_page(pdfedit::pdf_page_at(doc.pdf(), page));
    } catch (const pdf::PdfError&) {
        return true;  // a page that cannot even be looked up cannot be copied either
    }
}

}  // namespace

fs::path base_rfp_template_path(const fs::path& asset_dir) {
    return asset_dir / BASE_RFP_TEMPLATE_NAME;
}

FallbackResult build_base_rfp_fallback_source(const fs::path& target_path, const fs::path& out_path,
                                              const fs::path& template_path) {
    std::error_code ec;
    if (!fs::is_regular_file(template_path, ec))
        throw BidError(MSG_TEMPLATE_MISSING);

    PageTextReader model_reader = PageTextReader::open(template_path);
    const auto model_pages = analysis::find_headings(model_reader, ANNEXURE_TITLES);
    // Titles count from 0, so 0, 8 and 9 are Annexures I, IX and X. A negative page means the
    // heading was not found.
    const int m1 = model_pages.at(ANNEXURE_TITLES[0]);
    const int m9 = model_pages.at(ANNEXURE_TITLES[8]);
    const int m10 = model_pages.at(ANNEXURE_TITLES[9]);
    std::optional<pdf::Document> model;
    try {
        model = pdf::Document::open(template_path);
    } catch (const pdf::PdfError&) {
        throw BidError(MSG_TEMPLATE_UNREADABLE);
    }
    int model_count = 0;
    try {
        model_count = model->pdf() ? model->page_count() : 0;
    } catch (const pdf::PdfError&) {
        model_count = 0;
    }
    if (m1 < 0 || m9 < 0 || m10 < 0 || !(m1 <= m9 && m9 < m10 && m10 < model_count))
        throw BidError(MSG_TEMPLATE_UNREADABLE);

    FallbackResult result;
    result.path = out_path;
    // Both sources start as the model's and change to "target" only once a usable district page is
    // found, so from_target exists wherever they say "target".
    result.cover_source = "template";
    result.ix_source = "template_blank";

    std::optional<pdf::Document> target = open_target(target_path);
    if (target && !blank(*target, 0))
        result.cover_source = "target";

    std::vector<int> ix_pages;
    std::vector<int> tail_pages;
    if (target) {
        PageTextReader reader = PageTextReader::open(target_path);
        const std::string& ix = ANNEXURE_TITLES[8];
        const std::string& x = ANNEXURE_TITLES[9];
        const auto anchors = analysis::ANNEXURE_BODY_ANCHORS.find(ix);
        const auto range = analysis::locate_annexure_range(
            reader, ix, x,
            anchors == analysis::ANNEXURE_BODY_ANCHORS.end() ? std::vector<std::string>{}
                                                             : anchors->second);
        const int target_count = target->page_count();
        // The range includes its last page and is cut at the page count. A range of 14 to 16 with
        // 15 blank gives 14 and 16; if no page is left, the model's table is used.
        if (range)
            for (int p = range->first; p <= range->second && p < target_count; ++p)
                if (!blank(*target, p))
                    ix_pages.push_back(p);
        if (!ix_pages.empty())
            result.ix_source = "target";
        // What the district publishes after its Annexure X (NIT, corrigenda)
        // belongs to this tender whichever form pages are used.
        // Counted from X's form: its title may stand at the foot of the IX page.
        int target_x = analysis::find_headings(reader, {x}).at(x);
        if (target_x >= 0) {
            const auto x_anchors = analysis::ANNEXURE_BODY_ANCHORS.find(x);
            if (x_anchors != analysis::ANNEXURE_BODY_ANCHORS.end())
                target_x = analysis::resolve_body_page(reader, target_x, x_anchors->second);
            // X's own page is left out, since the model supplies X: with target_x 17 of 20 pages,
            // 18 and 19 are carried over. Blank pages are kept here, unlike in Annexure IX.
            for (int p = target_x + 1; p < target_count; ++p)
                tail_pages.push_back(p);
        }
        result.target_tail_pages = static_cast<int>(tail_pages.size());
    }

    fz_context* ctx = pdf::context();
    pdf::PdfDocumentPtr out = pdf::new_pdf_document(ctx);
    pdf::PageCopier from_model(ctx, out.get(), model->pdf());
    std::unique_ptr<pdf::PageCopier> from_target;
    if (target)
        from_target = std::make_unique<pdf::PageCopier>(ctx, out.get(), target->pdf());

    if (result.cover_source == "target")
        from_target->append(0);
    else
        from_model.append(0);
    for (int p = m1; p < m9; ++p)
        from_model.append(p);
    // From the model only the heading page m9 is taken; further pages between it and m10 are not
    // copied.
    if (result.ix_source == "target")
        for (int p : ix_pages)
            from_target->append(p);
    else
        from_model.append(m9);
    for (int p = m10; p < model_count; ++p)
        from_model.append(p);
    // tail_pages is filled only when the district's file opened, so from_target is set whenever
    // this loop runs.
    for (int p : tail_pages)
        from_target->append(p);

    // A bare file name has an empty parent path; the current folder stands in for it.
    fs::create_directories(out_path.parent_path().empty() ? fs::path(".") : out_path.parent_path());
    detail::save_document(out.get(), out_path);
    return result;
}

}  // namespace ovn::assembly
