// orvane-cli fill-annexures RFP.pdf --profile KEY -o OUT.pdf
//     [--data-dir DIR] [--signature IMAGE] [--signs 2|3] [--date DD/MM/YYYY]
// Fills Annexures I to VI and IX of an RFP in place, for looking at the
// result: the whole RFP is written with the filled pages.
#include <iostream>

#include "app/analysis/annexure_headings.h"
#include "app/analysis/pdf_text.h"
#include "app/analysis/rfp_record.h"
#include "app/annexures/annexures.h"
#include "app/cli/command_registry.h"
#include "app/common/app_folders.h"
#include "app/common/atomic_file.h"
#include "app/pdf/save.h"
#include "app/pdf/document.h"
#include "app/pdf/handles.h"
#include "app/profiles/formatting.h"
#include "app/profiles/profile_store.h"
#include "app/signatures/normalize.h"

namespace ovn::cli {
namespace {

// Loads the profile, the RFP's record and the optional signature, locates the annexure pages,
// fills them in an in-memory copy and writes that copy out last. An unknown profile gives exit
// status 1, and missing options are thrown as UsageError.
int run_fill_annexures(const ParsedArgs& args) {
    const std::string& rfp_path = args[0];
    const std::string key = args.value("--profile").value_or("");
    const std::string out = args.value("--output").value_or("");
    // An option left out and one given an empty value both arrive here as "", so both are refused.
    if (key.empty())
        throw UsageError("--profile is missing");
    if (out.empty())
        throw UsageError("--output is missing");
    const std::string data_dir = args.value("--data-dir").value_or("");
    const std::string signature = args.value("--signature").value_or("");
    const std::string date = args.value("--date").value_or(profiles::current_date());
    const int signs = args.has("--signs") ? std::stoi(*args.value("--signs"))
                                          : annexures::DEFAULT_FINAL_PAGE_SIGNS;

    profiles::ProfileStore store(data_dir.empty() ? ovn::data_root()
                                                  : std::filesystem::path(data_dir));
    // Must stay in scope until the last fill call, because firm is a pointer obtained from it.
    const profiles::ProfileDb db = store.load_profile_db();
    const auto* firm = db.find(key);
    // An entry that exists but is not a JSON object is refused like a missing one, since the fill
    // functions take the record by reference.
    if (!firm || !firm->is_object()) {
        std::cerr << "orvane-cli: no saved profile under \"" << key << "\"\n";
        return 1;
    }
    const analysis::RfpRecord rfp = analysis::parse_rfp(analysis::pdf_text(rfp_path), rfp_path);

    std::optional<signatures::SignatureAsset> sig;
    if (!signature.empty()) {
        const auto n = signatures::normalize_signature_image(signature);
        // The asset points at the normalised picture, not at the file the user named. A width or
        // height that is not positive is replaced by its default, each on its own.
        sig = signatures::SignatureAsset{
            "png", n.path, n.width > 0 ? n.width : signatures::DEFAULT_SIGNATURE_PIXEL_WIDTH,
            n.height > 0 ? n.height : signatures::DEFAULT_SIGNATURE_PIXEL_HEIGHT};
    }

    // The annexure pages as the bid assembly finds them.
    auto reader = analysis::PageTextReader::open(rfp_path);
    const auto found = analysis::find_headings(reader, analysis::ANNEXURE_TITLES);
    // Eleven entries let the annexure number be the index; entry 0 is unused. Page numbers are
    // 0-based, and -1 is the starting value.
    std::vector<int> p(11, -1);
    for (int i = 1; i <= 10; ++i) {
        const std::string& title = analysis::annexure_title(i);
        p[static_cast<size_t>(i)] = found.at(title);
        // I, VI and VII keep the page of their heading. The other seven are passed on to
        // resolve_body_page with the anchors for their title, which may give a different page.
        if (i != 1 && i != 6 && i != 7)
            p[static_cast<size_t>(i)] = analysis::resolve_body_page(
                reader, p[static_cast<size_t>(i)], analysis::ANNEXURE_BODY_ANCHORS.at(title));
        // Printed 1-based: index 4 shows as page 5, and -1 would show as page 0.
        std::cout << "ANNEXURE " << i << ": page " << p[static_cast<size_t>(i)] + 1 << "\n";
    }

    // The same file is opened twice: the session edits output, while source stays unedited so that
    // pages are measured from their original content.
    const pdf::Document output = pdf::Document::open(rfp_path);
    const pdf::Document source = pdf::Document::open(rfp_path);
    pdfedit::EditSession session(output.pdf());
    annexures::PageList pages;
    // Every page is loaded and measured before the first fill, in page order, so that an entry of
    // pages can be found by the 0-based numbers in p.
    for (int n = 0; n < output.page_count(); ++n) {
        pages.emplace_back(session.page(n));
        session.measure_page(*pages.back(), source.get(), n);
    }
    // Null when no --signature was given; every fill call below receives the same pointer.
    const signatures::SignatureAsset* s = sig ? &*sig : nullptr;
    // A form that cannot be filled safely stops here; main reports its text.
    annexures::fill_annexure_i(session, pages, p[1], p[2], *firm, rfp, s, date, signs);
    annexures::fill_annexure_ii(session, pages, p[2], *firm, rfp, s);
    annexures::fill_annexure_iii(session, pages, p[3], *firm, s);
    annexures::fill_annexure_iv(session, pages, p[4], s);
    annexures::fill_annexure_v(session, pages, p[5], *firm, s);
    annexures::fill_annexure_vi(session, pages, p[6], p[7], rfp, s);
    annexures::fill_annexure_ix(session, pages, p[9], p[10], *firm, rfp, s);
    // Reached only when every fill call returned. An exception from one of them leaves any earlier
    // file at this path as it was.
    write_file_atomically(out, pdf::write_to_memory(output.pdf()));
    std::cout << out << "\n";
    return 0;
}

// The default in the --signs help is built from the same constant run_fill_annexures falls back
// on, so the two cannot drift apart.
const CommandRegistrar fill_annexures_command(
    {.name = "fill-annexures",
     .summary = "fill Annexures I-VI and IX of an RFP for a saved profile, to look at",
     .synopsis = "RFP.pdf --profile KEY -o OUT.pdf [--data-dir DIR]\n"
                 "       [--signature IMAGE] [--signs 2|3] [--date DD/MM/YYYY]",
     .arguments = {{"RFP.pdf", ""}},
     .options = {{"--profile", "", "KEY", "the saved profile to fill for"},
                 {"--output", "-o", "OUT.pdf", "the RFP written with the filled pages"},
                 {"--data-dir", "", "DIR", "folder of the profile store, default the data folder"},
                 {"--signature", "", "IMAGE", "sign the filled pages with this picture"},
                 {"--signs", "", "2|3", "signatures on Annexure I's last page, default " +
                      std::to_string(annexures::DEFAULT_FINAL_PAGE_SIGNS),
                  {"2", "3"}},
                 {"--date", "", "DD/MM/YYYY", "the date of the letters, default today"}}},
    run_fill_annexures);

}  // namespace
}  // namespace ovn::cli
