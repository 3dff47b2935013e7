// orvane-cli live: reads the live LSK tenders from the portal, or the cache,
// and prints them or exports them as the window does.
#include <algorithm>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli/command_registry.h"
#include "app/common/app_folders.h"
#include "app/common/build_settings.h"
#include "app/common/utf8.h"
#include "app/live/live_export.h"
#include "app/live/live_list.h"
#include "app/live/live_state.h"
#include "app/live/portal_reader.h"
#include "app/live/tender_cache.h"
#include "app/pdf/context.h"

namespace ovn::cli {
namespace {

// Gets live tender records from the portal or the cache, filters them, and either prints them or
// writes one export file. run_live lets options_of turn the arguments into LiveOptions, picks the
// source, and hands the records to show_records, which applies the filter and chooses the output.
// The table and the JSON go to standard output, while counts, progress lines and errors go to the
// error stream, so the output can be piped. The status is 0 when records were printed or exported
// and 1 when the source or the export failed or had nothing to give.
struct LiveOptions {
    std::string portal = ORVANE_PORTAL_URL;
    std::filesystem::path data_dir;
    bool json = false;
    bool cached = false;
    live::LiveFilter filter;
    std::filesystem::path csv;
    std::filesystem::path pdf;
};

// An option that was not given keeps the default set in LiveOptions. Conflicting options throw
// here, before the portal or the cache is read.
LiveOptions options_of(const ParsedArgs& args) {
    LiveOptions o;
    o.portal = args.value("--portal").value_or(o.portal);
    o.data_dir = args.value("--data-dir").value_or(ovn::data_root().string());
    o.json = args.has("--json");
    o.cached = args.has("--cached");
    o.filter.search = args.value("--search").value_or(o.filter.search);
    o.filter.district = args.value("--district").value_or(o.filter.district);
    // An empty path stands for "not given"; show_records tests for it to choose between printing
    // and exporting.
    o.csv = args.value("--csv").value_or("");
    o.pdf = args.value("--pdf").value_or("");
    // The three conditions add up as 0 or 1 each: --json with --csv a.csv gives 1 + 0 + 1 = 2 and
    // is refused, one alone gives 1, and none gives 0, which prints the table.
    if (!o.csv.empty() + !o.pdf.empty() + o.json > 1)
        throw UsageError("choose one of --json, --csv and --pdf");
    return o;
}

void print_table(const std::vector<live::LiveTenderRecord>& records) {
    const std::vector<std::string> heads = {"District",  "LSK Name",     "Ref. No.",
                                            "Tender ID", "Publish Date", "Closing Date"};
    // The order and number of cells must match heads, because both are printed with the same
    // widths by index.
    auto cells = [](const live::LiveTenderRecord& r) {
        return std::vector<std::string>{r.district,  r.lsk,          r.ref_no,
                                        r.tender_id, r.publish_date, r.closing_date};
    };
    // Widths start from the headings, so a column is at least as wide as its heading even when its
    // cells are short or there are no records.
    std::vector<std::size_t> widths;
    for (const auto& h : heads)
        widths.push_back(utf8_length(h));
    for (const auto& r : records) {
        const auto row = cells(r);
        for (std::size_t k = 0; k < row.size(); ++k) {
            widths[k] = std::max(widths[k], utf8_length(row[k]));
        }
    }
    auto print_row = [&](const std::vector<std::string>& row) {
        for (std::size_t k = 0; k < row.size(); ++k) {
            std::cout << row[k];
            if (k + 1 < row.size()) {
                // Pads to the column width plus a gap of two: a cell of 8 in a column of 12 gets
                // 12 - 8 + 2 = 6 spaces. The subtraction is unsigned, so measuring and padding
                // must both use utf8_length. The last column is left unpadded.
                std::cout << std::string(widths[k] - utf8_length(row[k]) + 2, ' ');
            }
        }
        std::cout << "\n";
    };
    print_row(heads);
    for (const auto& r : records)
        print_row(cells(r));
}

// Prints or exports the records the list would show with the options' filter.
int show_records(std::vector<live::LiveTenderRecord> records, const LiveOptions& o) {
    const auto shown = live::LiveTenderIndex(std::move(records)).visible_records(o.filter);
    if (o.csv.empty() && o.pdf.empty()) {
        if (o.json) {
            std::cout << live::live_tender_records_json(shown) << "\n";
        } else {
            print_table(shown);
        }
        return 0;
    }
    // Exports stop here on an empty selection, before a file is written, whereas the table and
    // JSON branches above print an empty result and return 0.
    if (shown.empty()) {
        std::cerr << live::LIVE_EXPORT_NOTHING << "\n";
        return 1;
    }
    if (!o.csv.empty()) {
        try {
            live::write_live_tenders_csv(shown, o.csv);
        } catch (const std::system_error& e) {
            std::cerr << "Could not create the Excel/CSV file:\n" << e.what() << "\n";
            return 1;
        }
        std::cerr << shown.size() << " tender(s) exported.\n" << o.csv.string() << "\n";
        return 0;
    }
    // Reached only with --pdf: the print branch returned when both paths were empty, and the CSV
    // branch returned on success and on failure.
    try {
        live::build_live_tenders_pdf(shown, o.pdf, live::default_live_pdf_info(live::local_now()));
    } catch (const pdf::PdfError& e) {
        std::cerr << "Could not create the PDF:\n" << e.what() << "\n";
        return 1;
    } catch (const std::system_error& e) {
        std::cerr << "Could not create the PDF:\n" << e.what() << "\n";
        return 1;
    }
    std::cerr << "Live LSK Tenders saved as PDF:\n" << o.pdf.string() << "\n";
    return 0;
}

int run_live(const ParsedArgs& args) {
    const LiveOptions o = options_of(args);
    if (o.cached) {
        const live::LiveTenderCache cache = live::load_live_tender_cache(o.data_dir);
        if (cache.records.empty()) {
            std::cerr << "No cached live tenders in " << o.data_dir.string() << "\n";
            return 1;
        }
        // Tells how old the data is, and counts the whole cache, before the filter is applied.
        std::cerr << "Cached " << cache.records.size() << " tender(s), saved " << cache.saved_at
                  << "\n";
        return show_records(cache.records, o);
    }
    // A portal failure ends the command with status 1; this function does not turn to the cache by
    // itself, which takes --cached.
    try {
        auto records = live::read_and_cache_live_tenders(
            live::live_tender_org_page(o.portal), o.data_dir,
            [](const std::string& line) { std::cerr << line << "\n"; });
        // The count must be printed before the next line moves the records away.
        std::cerr << records.size() << " active LSK tender(s)\n";
        return show_records(std::move(records), o);
    } catch (const live::PortalError& e) {
        std::cerr << "Live MP Tenders refresh could not complete.\n" << e.what() << "\n";
        return 1;
    }
}

// Built at program start, which ties run_live to the command name. The option names must stay the
// same as those options_of asks for, and ORVANE_PORTAL_URL must be a string literal, since it is
// joined to the help text beside it.
const CommandRegistrar live_command(
    {.name = "live",
     .summary = "read the live LSK tenders (or the cache); print or export them",
     .synopsis = "[--portal URL] [--data-dir DIR] [--cached] [--search TEXT]\n"
                 "                       [--district NAME] [--json | --csv FILE | --pdf FILE]",
     .options = {{"--portal", "", "URL", "portal address (scheme and host), default " ORVANE_PORTAL_URL},
                 {"--data-dir", "", "DIR", "folder of the tender cache, default the data folder"},
                 {"--json", "", "", "print the records as JSON"},
                 {"--cached", "", "", "use the tender cache instead of reading the portal"},
                 {"--search", "", "TEXT",
                  "only tenders whose district, LSK name, reference, tender ID\n"
                  "or title holds TEXT (any letter case)"},
                 {"--district", "", "NAME", "only tenders of that district (ALL for every one)"},
                 {"--csv", "", "FILE", "export the tenders shown as CSV (as \"Export to Excel\")"},
                 {"--pdf", "", "FILE",
                  "export the tenders shown as the PDF table (as \"Save as PDF\")"}}},
    run_live);

}  // namespace
}  // namespace ovn::cli
