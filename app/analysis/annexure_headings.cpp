/*
 * Locates annexures by text search. Titles, aliases and anchors are squashed and looked up in each
 * page's squashed text, so spacing and punctuation do not have to match. find_headings gives the
 * title pages, resolve_body_page moves from a title page to the page with the form, and
 * locate_annexure_range combines both into a page range. The tail count needs the title page of
 * Annexure X alone.
 */
#include "app/analysis/annexure_headings.h"

#include "app/common/text.h"

namespace ovn::analysis {

const std::vector<std::string> ANNEXURE_TITLES = {
    "ANNEXURE I: LETTER COMPRISING THE TECHNICAL BID",  "ANNEXURE II: DETAILS OF LSK AND BIDDER",
    "ANNEXURE III: FINANCIAL CAPACITY OF THE BIDDER",   "ANNEXURE IV: FINANCIAL BID FORMAT",
    "ANNEXURE V: POWER OF ATTORNEY FOR SIGNING OF BID", "ANNEXURE VI: TERMS OF REFERENCE",
    "ANNEXURE VII: DRAFT SERVICE LEVEL AGREEMENT",      "ANNEXURE VIII: UNDERTAKING BY BIDDER",
    "ANNEXURE IX: JURISDICTION OF LOK SEVA KENDRA",     "ANNEXURE X: UNDERTAKING BY BIDDER",
};

// The keys are copied from ANNEXURE_TITLES while this map is initialised, so the vector must stay
// defined above it in the same source file. Indices are 0-based: [1] is Annexure II.
const std::map<std::string, std::vector<std::string>> ANNEXURE_TITLE_ALIASES = {
    {ANNEXURE_TITLES[1], {"ANNEXURE II: DETAILS OF LSK BIDDER"}},
    {ANNEXURE_TITLES[6], {"ANNEXURE VII: SERVICE LEVEL AGREEMENT"}},
};

const std::map<std::string, std::vector<std::string>> ANNEXURE_BODY_ANCHORS = {
    {ANNEXURE_TITLES[1], {"LSK NAME"}},    {ANNEXURE_TITLES[2], {"NET-WORTH", "NET WORTH"}},
    {ANNEXURE_TITLES[3], {"PROCESS FEE"}}, {ANNEXURE_TITLES[4], {"KNOW ALL MEN"}},
    {ANNEXURE_TITLES[7], {"SIGNED SLA"}},  {ANNEXURE_TITLES[8], {"NAME OF VILLAGES"}},
    {ANNEXURE_TITLES[9], {"APPLIED FOR"}},
};

const std::string& annexure_title(int number) {
    // A number outside 1 to 10 throws std::out_of_range; 0 becomes -1, which wraps to a huge index
    // and is caught by at() as well.
    return ANNEXURE_TITLES.at(static_cast<size_t>(number - 1));
}

namespace {

bool page_has_body(PageTextReader& reader, int page, const std::vector<std::string>& anchors) {
    // Callers may look past the last page, so an index out of range counts as a page without a
    // body.
    if (page < 0 || page >= reader.page_count())
        return false;
    const std::string& squashed = reader.page_squashed(page);
    for (const std::string& a : anchors) {
        const std::string sa = squash(a);
        if (!sa.empty() && squashed.find(sa) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

std::map<std::string, int> find_headings(PageTextReader& reader,
                                         const std::vector<std::string>& headings) {
    std::map<std::string, int> result;
    std::vector<std::pair<std::string, std::vector<std::string>>> variants;
    for (const std::string& h : headings) {
        // Each requested title gets an entry even if it is never found, so callers can use at() on
        // the result without a throw.
        result[h] = -1;
        std::vector<std::string> v = {squash(h)};
        if (auto it = ANNEXURE_TITLE_ALIASES.find(h); it != ANNEXURE_TITLE_ALIASES.end())
            for (const std::string& alias : it->second)
                v.push_back(squash(alias));
        variants.emplace_back(h, std::move(v));
    }
    for (int page = 0; page < reader.page_count(); ++page) {
        const std::string& squashed = reader.page_squashed(page);
        if (squashed.empty())
            continue;
        for (const auto& [title, forms] : variants) {
            for (const std::string& f : forms) {
                if (!f.empty() && squashed.find(f) != std::string::npos) {
                    result[title] = page;  // the last page wins over the contents page
                    // Leaves the loop over this title's wordings only. The remaining titles are
                    // still tested on the same page, as a contents page can hold several.
                    break;
                }
            }
        }
    }
    return result;
}

int resolve_body_page(PageTextReader& reader, int heading_page,
                      const std::vector<std::string>& anchors, int lookahead) {
    if (heading_page < 0 || anchors.empty())
        return heading_page;
    // With heading_page 10 and lookahead 2, pages 10, 11 and 12 are tried in that order. A
    // negative lookahead counts as 0, so the heading page is still tried.
    for (int p = heading_page; p <= heading_page + std::max(0, lookahead); ++p)
        if (page_has_body(reader, p, anchors))
            return p;
    return heading_page;
}

std::optional<std::pair<int, int>> locate_annexure_range(
    PageTextReader& reader, const std::string& heading_name,
    const std::optional<std::string>& next_heading_name, const std::vector<std::string>& anchors) {
    std::vector<std::string> wanted = {heading_name};
    if (next_heading_name)
        wanted.push_back(*next_heading_name);
    const auto pages = find_headings(reader, wanted);
    int start = pages.at(heading_name);
    if (start < 0)
        return std::nullopt;
    if (!anchors.empty())
        start = resolve_body_page(reader, start, anchors);
    // The range is one page unless the next title lies beyond the start. Start 10 and next title
    // on 14 give 10 to 13; a next title that is missing (-1), or not after the resolved start,
    // leaves 10 to 10.
    int last = start;
    if (next_heading_name) {
        const int next = pages.at(*next_heading_name);
        if (next > start)
            last = next - 1;
    }
    if (last < start || last >= reader.page_count())
        return std::nullopt;
    return std::make_pair(start, last);
}

int combined_rfp_tail_pages(PageTextReader& reader) {
    const std::string& x = annexure_title(10);
    const int p = find_headings(reader, {x}).at(x);
    if (p < 0)
        return 0;
    // The index is 0-based, so p + 1 pages run up to and including the title page: 20 pages with
    // the title at index 16 leave 3.
    return std::max(0, reader.page_count() - (p + 1));
}

int combined_rfp_tail_pages(const std::filesystem::path& path) {
    PageTextReader reader = PageTextReader::open(path);
    return combined_rfp_tail_pages(reader);
}

}  // namespace ovn::analysis
