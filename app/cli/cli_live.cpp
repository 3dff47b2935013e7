// orvane-cli live: reads the live LSK tenders from the portal, or the cache.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/command_registry.h"
#include "app/common/app_folders.h"
#include "app/common/build_settings.h"
#include "app/common/utf8.h"
#include "app/live/portal_reader.h"
#include "app/live/tender_cache.h"

namespace ovn::cli {
namespace {

struct LiveOptions {
    std::string portal = ORVANE_PORTAL_URL;
    std::filesystem::path data_dir;
    bool json = false;
    bool cached = false;
};

const char* LIVE_USAGE =
    "usage: orvane-cli live [--portal URL] [--data-dir DIR] [--json] [--cached]\n"
    "  --portal URL     portal address (scheme and host), default " ORVANE_PORTAL_URL
    "\n"
    "  --data-dir DIR   folder of the tender cache, default the data folder\n"
    "  --json           print the records as JSON\n"
    "  --cached         print the tender cache instead of reading the portal\n";

bool parse_options(const std::vector<std::string>& args, LiveOptions& o) {
    o.data_dir = ovn::data_root();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            o.json = true;
        } else if (a == "--cached") {
            o.cached = true;
        } else if (a == "--portal" && i + 1 < args.size()) {
            o.portal = args[++i];
        } else if (a == "--data-dir" && i + 1 < args.size()) {
            o.data_dir = args[++i];
        } else {
            std::cerr << "orvane-cli live: unknown or incomplete option \"" << a << "\"\n"
                      << LIVE_USAGE;
            return false;
        }
    }
    return true;
}

void print_table(const std::vector<live::LiveTenderRecord>& records) {
    const std::vector<std::string> heads = {"District",  "LSK Name",     "Ref. No.",
                                            "Tender ID", "Publish Date", "Closing Date"};
    auto cells = [](const live::LiveTenderRecord& r) {
        return std::vector<std::string>{r.district,  r.lsk,          r.ref_no,
                                        r.tender_id, r.publish_date, r.closing_date};
    };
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
                std::cout << std::string(widths[k] - utf8_length(row[k]) + 2, ' ');
            }
        }
        std::cout << "\n";
    };
    print_row(heads);
    for (const auto& r : records)
        print_row(cells(r));
}

void print_records(const std::vector<live::LiveTenderRecord>& records, bool json) {
    if (json) {
        std::cout << live::live_tender_records_json(records) << "\n";
    } else {
        print_table(records);
    }
}

int run_live(const std::vector<std::string>& args) {
    LiveOptions o;
    if (!parse_options(args, o))
        return 2;
    if (o.cached) {
        const live::LiveTenderCache cache = live::load_live_tender_cache(o.data_dir);
        if (cache.records.empty()) {
            std::cerr << "No cached live tenders in " << o.data_dir.string() << "\n";
            return 1;
        }
        std::cerr << "Cached " << cache.records.size() << " tender(s), saved " << cache.saved_at
                  << "\n";
        print_records(cache.records, o.json);
        return 0;
    }
    try {
        const live::LiveTenderRead read = live::portal_fetch_live_tenders(
            live::live_tender_org_page(o.portal),
            [](const std::string& line) { std::cerr << line << "\n"; });
        live::save_live_tender_cache(read.records, o.data_dir);
        std::cerr << read.records.size() << " active LSK tender(s)\n";
        print_records(read.records, o.json);
        return 0;
    } catch (const live::PortalError& e) {
        std::cerr << "Live MP Tenders refresh could not complete.\n" << e.what() << "\n";
        return 1;
    }
}

const CommandRegistrar live_command("live",
                                    "read the live LSK tenders (or the cache) and print them",
                                    LIVE_USAGE, run_live);

}  // namespace
}  // namespace ovn::cli
