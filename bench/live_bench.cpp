// Reading a District Collectorate tender list of 1,000 rows (about 2 MB of
// markup) into live tender records: HTML reading plus the record rules.
#include <benchmark/benchmark.h>

#include <string>

#include "app/live/portal_reader.h"

namespace {

const char* DISTRICTS[] = {"Rajgarh", "Vidisha",    "Bhopal",       "Sehore",     "Datia",
                           "Dewas",   "Agar Malwa", "Narmadapuram", "Chhindwara", "Rewa"};
const char* CENTRES[] = {"Khilchipur", "Sironj", "Berasia",  "Ichhawar", "Seondha",
                         "Sonkatch",   "Susner", "Pipariya", "Amarwara", "Teonthar"};

std::string list_page(int rows) {
    std::string html =
        "<!DOCTYPE HTML><html><head><title>eProcurement</title><style>td{padding:3px}</style>"
        "<script>var m = '<tr><td>x</td></tr>';</script></head><body><table width=\"100%\">"
        "<tr><td><table class=\"list_table\" id=\"table\"><tr class=\"list_header\"><td>S.No</td>"
        "<td>e-Published Date</td><td>Closing Date</td><td>Opening Date</td>"
        "<td>Title and Ref.No./Tender ID</td><td>Organisation Chain</td></tr>\n";
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        const std::string d = DISTRICTS[i % 10];
        const std::string c = CENTRES[(i / 10) % 10];
        const std::string day = std::to_string(1 + i % 28);
        const bool lsk = i % 4 != 3;
        const std::string title =
            lsk ? (i % 2 ? "Selection of Operator for Lok Sewa Kendra " + c + ", District " + d
                         : "Operation and maintenance of " + c + " Lok Seva Kendra " + d)
                : "Supply and installation of computer hardware and networking for Collectorate " +
                      d;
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
        html.append(2000 - std::min<std::size_t>(2000, html.size() % 2000 + 1), ' ');
        html += "\n";
    }
    html += "</table></td></tr></table></body></html>\n";
    return html;
}

void BM_ReadListPage(benchmark::State& state) {
    const std::string html = list_page(1000);
    std::size_t records = 0;
    for (auto _ : state) {
        const auto page = ovn::live::portal_parse(html);
        const auto list = ovn::live::portal_records_from_page(page, "https://portal/nicgep/list");
        records = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["page_MB"] = static_cast<double>(html.size()) / 1e6;
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(html.size()));
}
BENCHMARK(BM_ReadListPage)->Unit(benchmark::kMillisecond);

}  // namespace
