/*
 * Reads the live tender list from the portal within one session. portal_fetch_live_tenders()
 * drives the work: it opens a client, finds the organisation's list through
 * portal_discover_org_url(), turns that page into records, drops repeats, and fetches detail pages
 * just for records whose `lsk` is still VERIFY. The same client makes all these requests, so
 * cookies set on the way carry over to later pages, and it is returned with the records. A detail
 * page that fails with PortalError leaves its record as listed, while a missing organisation link
 * or a list without records throws PortalError.
 */
#include "app/live/portal_reader.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "app/live/live_text_p.h"
#include "app/live/portal_reader_p.h"
#include "app/live/portal_record_p.h"
#include "app/live/portal_url.h"

namespace ovn::live {
namespace {

bool is_org_list_href(const std::string& href) {
    return href.find("FrontEndTendersByOrganisation") != std::string::npos ||
           href.find("DirectLink") != std::string::npos;
}

// The page's text with tags blanked out, normalised, cut to `limit` characters.
std::string page_text_start(std::string_view html, std::size_t limit) {
    std::string out;
    out.reserve(std::min<std::size_t>(html.size(), limit * 8));
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const auto gt = html.find('>', i + 1);
            if (gt != std::string_view::npos) {
                // The blank keeps words on either side of a tag apart; a "<" with no ">" after it
                // is copied as text.
                out.push_back(' ');
                i = gt + 1;
                continue;
            }
        }
        out.push_back(html[i++]);
        // Enough raw text gathered to fill the limit after normalising.
        if (out.size() % 4096 == 0 && out.size() > limit * 16 && utf8_length(norm(out)) > limit)
            break;
    }
    return std::string(utf8_prefix(norm(out), limit));
}

void report(const LiveProgress& progress, const std::string& line) {
    // `progress` may be empty, and calling an empty function object would throw.
    if (progress)
        progress(line);
}

}  // namespace

namespace {

// Whether `address` may serve as the portal's address: "http://" or
// "https://", a host, and no blank or control character.
bool usable_portal_address(std::string_view address) {
    std::string_view rest;
    for (std::string_view scheme : {"https://", "http://"}) {
        if (address.size() > scheme.size() &&
            lower_ascii(std::string(address.substr(0, scheme.size()))) == scheme) {
            rest = address.substr(scheme.size());
            break;
        }
    }
    if (rest.empty() || rest.front() == '/' || rest.front() == ':')
        return false;
    for (const char c : address) {
        // As a signed char, a UTF-8 byte above 0x7F would be negative and wrongly count as a
        // control character.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

}  // namespace

std::string portal_address() {
    // Read at each use: a test sets it while the program runs.
    if (const char* env = std::getenv(PORTAL_URL_ENV); env != nullptr && usable_portal_address(env))
        return env;
    return ORVANE_PORTAL_URL;
}

std::string live_tender_org_page(std::string_view portal) {
    std::string_view base = portal;
    while (!base.empty() && base.back() == '/')
        base.remove_suffix(1);
    return std::string(base) + std::string(LIVE_TENDER_ORG_PATH);
}

std::string portal_discover_org_url(PortalClient& opener, const std::string& org_page) {
    const PortalPage org = portal_fetch(opener, org_page);
    const ParsedPage page = portal_parse(org.text);
    const std::string wanted = lower_ascii(LIVE_TENDER_ORG_NAME);
    for (const PortalRow& row : page.rows) {
        // The name is looked for in the whole row, because the link may sit in another cell than
        // the name.
        std::string joined;
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (k)
                joined += " | ";
            joined += row[k].text;
        }
        if (lower_ascii(joined).find(wanted) == std::string::npos)
            continue;
        for (const PortalCell& c : row) {
            for (const PortalLink& l : c.links) {
                // A matching row without a list link does not end the search; later rows are still
                // tried.
                if (is_org_list_href(l.href))
                    return absolute_url(org.final_url, l.href);
            }
        }
    }
    // Fallback for a page where no row gave a link: the first anchor whose own text holds the name
    // is taken, whatever its target.
    for (const PortalLink& l : page.links) {
        if (lower_ascii(norm(l.text)).find(wanted) != std::string::npos) {
            return absolute_url(org.final_url, l.href);
        }
    }
    throw PortalError(
        "District Collectorate organisation link was not found on MP Tenders. The portal may be "
        "asking for CAPTCHA or may have changed its page format.");
}

std::vector<LiveTenderRecord> portal_records_from_page(const ParsedPage& page,
                                                       const std::string& base_url) {
    std::vector<LiveTenderRecord> out;
    for (const PortalRow& row : page.rows) {
        if (auto r = portal_record_from_row(row, base_url))
            out.push_back(std::move(*r));
    }
    return out;
}

// Keeps the first record of each (tender_id, ref_no, lsk) and the order of the rest. Records that
// share a tender ID but differ in `lsk` both stay.
void dedupe_live_records(std::vector<LiveTenderRecord>& records) {
    std::vector<LiveTenderRecord> kept;
    kept.reserve(records.size());
    for (auto& r : records) {
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const LiveTenderRecord& e) {
            return std::tie(e.tender_id, e.ref_no, e.lsk) == std::tie(r.tender_id, r.ref_no, r.lsk);
        });
        if (!seen)
            kept.push_back(std::move(r));
    }
    records = std::move(kept);
}

LiveTenderRead portal_fetch_live_tenders(const std::string& org_page,
                                          const LiveProgress& progress,
                                          long detail_timeout_seconds) {
    LiveTenderRead read;
    read.opener = portal_opener();
    report(progress, "Connecting to MP Tenders...");
    const std::string org_url = portal_discover_org_url(*read.opener, org_page);
    report(progress, "Reading the District Collectorate tender list...");
    const PortalPage list = portal_fetch(*read.opener, org_url);
    read.list_url = list.final_url;

    for (auto& r : portal_records_from_page(portal_parse(list.text), list.final_url)) {
        // Repeats are dropped before the details are read, so a row listed twice costs no second
        // request.
        bool seen = false;
        for (const auto& e : read.records) {
            seen = seen ||
                   std::tie(e.tender_id, e.ref_no, e.lsk) == std::tie(r.tender_id, r.ref_no, r.lsk);
        }
        if (!seen)
            read.records.push_back(std::move(r));
    }

    for (LiveTenderRecord& r : read.records) {
        if (r.lsk != VERIFY || r.detail_url.empty())
            continue;
        report(progress, "Reading tender details of " + r.tender_id + "...");
        try {
            const PortalPage detail =
                portal_fetch(*read.opener, r.detail_url, detail_timeout_seconds);
            // The details go into a copy, so a PortalError part-way through leaves the listed
            // record untouched.
            LiveTenderRecord completed = r;
            portal_enrich_record(completed, detail.text);
            r = std::move(completed);
        } catch (const PortalError& e) {
            report(progress, "Tender details of " + r.tender_id + " unavailable: " + e.what());
        }
    }

    if (read.records.empty()) {
        // Looks only at the first 500 characters of the page's text to choose the message; both
        // cases throw, so the caller never receives an empty list as a successful read.
        if (contains_ci(page_text_start(list.text, 500), "captcha")) {
            throw PortalError(
                "MP Tenders returned no LSK rows and appears to require CAPTCHA. Cached data will "
                "remain available.");
        }
        throw PortalError(
            "No active LSK tender rows were found under District Collectorate. Cached data will "
            "remain available.");
    }
    sort_live_records(read.records);
    return read;
}

}  // namespace ovn::live
