// Reading a District Collectorate tender list of 1,000 rows (about 2 MB of
// markup) into live tender records: HTML reading plus the record rules.
// Filtering a list of 5,000 tenders as the operator types, and the PDF table
// of 1,000 tenders.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/common/text.h"
#include "app/live/live_export.h"
#include "app/live/live_list.h"
#include "app/live/portal_reader.h"

namespace {

const char* DISTRICTS[] = {"Rajgarh", "Vidisha",    "Bhopal",       "Sehore",     "Datia",
                           "Dewas",   "Agar Malwa", "Narmadapuram", "Chhindwara", "Rewa"};
const char* CENTRES[] = {"Khilchipur", "Sironj", "Berasia",  "Ichhawar", "Seondha",
                         "Sonkatch",   "Susner", "Pipariya", "Amarwara", "Teonthar"};

// Builds a list page with more than plain rows in it: a table row inside a script string, a table
// nested in another, and a comment and a script after each row. The reader has to get past all of
// these to find the tenders.
std::string list_page(int rows) {
    std::string html =
        "<!DOCTYPE HTML><html><head><title>eProcurement</title><style>td{padding:3px}</style>"
        "<script>var m = '<tr><td>x</td></tr>';</script></head><body><table width=\"100%\">"
        "<tr><td><table class=\"list_table\" id=\"table\"><tr class=\"list_header\"><td>S.No</td>"
        "<td>e-Published Date</td><td>Closing Date</td><td>Opening Date</td>"
        "<td>Title and Ref.No./Tender ID</td><td>Organisation Chain</td></tr>\n";
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        // The district changes with each row and the centre with every tenth, so 100 pairs pass
        // before one repeats: row 23 is Sehore with Berasia.
        const std::string d = DISTRICTS[i % 10];
        const std::string c = CENTRES[(i / 10) % 10];
        // Days stay within 1 to 28, so they are valid in every month.
        const std::string day = std::to_string(1 + i % 28);
        // Three rows in four are centre tenders, in two wordings that also differ in "Sewa" and
        // "Seva"; the fourth is a hardware purchase, so the record rules meet both kinds.
        const bool lsk = i % 4 != 3;
        const std::string title =
            lsk ? (i % 2 ? "Selection of Operator for Lok Sewa Kendra " + c + ", District " + d
                         : "Operation and maintenance of " + c + " Lok Seva Kendra " + d)
                : "Supply and installation of computer hardware and networking for Collectorate " +
                      d;
        // The dates mix two forms, such as "5-Dec-2025 10:30 AM" and "5/01/2026 17:00", so the
        // reader meets both in each row.
        html += "<tr class=\"" + std::string(i % 2 ? "odd" : "even") +
                "\">\n"
                "  <td class=\"td_field\" align=\"center\">" +
                n +
                ".</td>\n"
                "  <td class=\"td_field\" nowrap=\"nowrap\">" +
                day +
                "-Dec-2025 10:30 AM</td>\n"
                "  <td class=\"td_field\" nowrap=\"nowrap\">" +
                day +
                "/01/2026 17:00</td>\n"
                "  <td class=\"td_field\" nowrap=\"nowrap\">" +
                day +
                "-Jan-2026 11:00 AM</td>\n"
                "  <td class=\"td_field\" style=\"word-break:break-all;text-align:left\">"
                "<a title=\"View Tender Information\" id=\"DirectLink_" +
                n +
                "\" "
                "href=\"/nicgep/app?component=%24DirectLink_" +
                n +
                "&amp;page=FrontEndViewTender&amp;service=direct&amp;session=T&amp;sp=SfPWr2Cz"
                "Lq0aYkU7bXh3dNcR5tE8gV1jM4oQ6iB9wZ" +
                n + "\">[" + title +
                "]</a>&nbsp;"
                "[DEGS/" +
                d.substr(0, 3) + "/LSK/2025/" + n + "][2025_DC" + d.substr(0, 3) + "_48" + n +
                "_1]</td>\n"
                "  <td class=\"td_field\">District Collectorate||" +
                d +
                "||e-Governance Society||Lok Seva Kendra Cell</td>\n"
                "</tr>\n"
                "<!-- row " +
                n + ": published by the District e-Governance Society of " + d +
                "; bidders may download the documents after completing the CAPTCHA on the "
                "tender detail page. Corrigenda, if any, are published on the same page and "
                "form part of the tender. -->\n"
                "<script type=\"text/javascript\">tenderRow(" +
                n + ", '" + d + "', '" + c +
                "'); /* highlight rows closing within 24 hours; keep in sync with the list "
                "style sheet and the print layout of the list page */</script>\n";
        // Pads the page to one byte short of a multiple of 2,000, which the newline then
        // completes: at 3,500 bytes, 499 blanks and the newline give 4,000. This sets the size of
        // the whole page, whatever the length of the names.
        html.append(2000 - std::min<std::size_t>(2000, html.size() % 2000 + 1), ' ');
        html += "\n";
    }
    html += "</table></td></tr></table></body></html>\n";
    return html;
}

void BM_ReadListPage(benchmark::State& state) {
    // Made before the loop, so that building the page is not timed.
    const std::string html = list_page(1000);
    std::size_t records = 0;
    for (auto _ : state) {
        const auto page = ovn::live::portal_parse(html);
        const auto list = ovn::live::portal_records_from_page(page, "https://portal/nicgep/list");
        records = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["page_MB"] = static_cast<double>(html.size()) / 1e6;
    // The count from the last iteration. A drop here shows that rows are no longer recognised,
    // which a better time alone would hide.
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(html.size()));
}
BENCHMARK(BM_ReadListPage)->Unit(benchmark::kMillisecond);

const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Makes records directly, without the HTML reader, and the same ones for the same count, so runs
// can be compared.
std::vector<ovn::live::LiveTenderRecord> tenders(int count) {
    std::vector<ovn::live::LiveTenderRecord> out;
    for (int i = 0; i < count; ++i) {
        const std::string d = DISTRICTS[i % 10];
        const std::string c = CENTRES[(i / 10) % 10];
        ovn::live::LiveTenderRecord r;
        r.district = ovn::upper(d);
        // One record in 13 has VERIFY instead of a centre. The others add i / 100, which tells
        // repeated pairs apart: records 25 and 125 are BERASIA 0 and BERASIA 1.
        r.lsk = i % 13 ? ovn::upper(c) + " " + std::to_string(i / 100) : "VERIFY";
        r.ref_no = "DEGS/" + r.district.substr(0, 3) + "/LSK/2025/" + std::to_string(i);
        r.tender_id = "2025_DC" + r.district.substr(0, 3) + "_48" + std::to_string(i) + "_1";
        r.publish_date = std::to_string(1 + i % 28) + "-Dec-2025 10:30 AM";
        // The hour stays within 1 to 9, so the fixed leading zero fits. For i = 25 the day is 1 +
        // 175 % 28 = 8, which gives "8-Feb-2026 08:00 PM".
        r.closing_date = std::to_string(1 + (i * 7) % 28) + "-" + MONTHS[i % 12] + "-2026 0" +
                         std::to_string(1 + i % 9) + ":00 PM";
        r.title = "Selection of Operator for Lok Sewa Kendra " + c + ", District " + d +
                  " (tender notice " + std::to_string(i) + ")";
        r.organisation = "District Collectorate";
        out.push_back(std::move(r));
    }
    return out;
}

// One keystroke: the filter over the whole list, then the texts of every row
// the list shows (the closing status at one moment).
void BM_FilterAsTyped(benchmark::State& state) {
    // The index is built once, outside the timing; BM_IndexList measures that cost.
    const ovn::live::LiveTenderIndex index(tenders(5000));
    // From the empty text, which narrows nothing by itself, through a centre name being typed, to
    // pieces of a tender ID and of a reference number.
    const std::vector<std::string> typed = {
        "", "k", "kh", "khi", "khil", "khilc", "khilchipur", "2025_dcraj", "deg", "lsk/2025/4"};
    const auto now = ovn::live::local_now();
    std::size_t shown = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        // Braced initialisers run left to right, so k has already gone up when k % 3 is read:
        // every third iteration filters by RAJGARH, the others by ALL. The pairs of text and
        // district repeat after 30 iterations.
        const ovn::live::LiveFilter filter{typed[k++ % typed.size()], k % 3 ? "ALL" : "RAJGARH"};
        const auto visible = index.visible(filter);
        std::vector<ovn::live::LiveRow> rows;
        rows.reserve(visible.size());
        // visible holds positions in the index, so records() and closing() must be read with the
        // same i.
        for (std::size_t i : visible)
            rows.push_back(ovn::live::live_row(index.records()[i], index.closing(i), now));
        shown += rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    // Divided by the iterations, this is a mean over the mixed filters, not the row count of one
    // of them.
    state.counters["rows_shown"] =
        benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FilterAsTyped)->Unit(benchmark::kMillisecond);

// A refresh's new list: the records indexed for filtering and order.
void BM_IndexList(benchmark::State& state) {
    const auto records = tenders(5000);
    for (auto _ : state) {
        // The index is also destroyed at the end of each pass, so that cost is part of the time.
        ovn::live::LiveTenderIndex index(records);
        benchmark::DoNotOptimize(index.records().data());
    }
}
BENCHMARK(BM_IndexList)->Unit(benchmark::kMillisecond);

void BM_ExportPdf(benchmark::State& state) {
    const auto records = tenders(1000);
    // Taken once, so each iteration writes the same table with the same heading data, and pdf_kB,
    // kept from the last iteration, stands for them all.
    const auto info = ovn::live::default_live_pdf_info(ovn::live::local_now());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string pdf = ovn::live::live_tenders_pdf(records, info);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pdf_kB"] = static_cast<double>(bytes) / 1e3;
}
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State& state) {
    // Five times the records of the PDF bench, so the two times do not compare directly.
    const auto records = tenders(5000);
    for (auto _ : state) {
        const std::string csv = ovn::live::live_tenders_csv(records);
        benchmark::DoNotOptimize(csv.data());
    }
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

}  // namespace
