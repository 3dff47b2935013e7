/*
 * Runs the live tender reader against a small HTTP server on the loopback interface, so that whole
 * reads, request headers, failures and time-outs can be checked without the real portal. A typical
 * test builds a LoopbackPortal whose options bend one page, passes its organisation page to
 * portal_fetch_live_tenders and checks the records or the PortalError that come back. LIST_RECORDS
 * is the shared expectation for the ordinary list, and its order matters as well as its length.
 * Raw sockets stand in where a connection must be refused or left unanswered.
 */
#include "app/live/portal_reader.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/live/loopback_portal.h"

namespace ovn::live {
namespace {

using testing::ListPage;
using testing::LoopbackPortal;
using testing::OrgPage;
using testing::PortalOptions;

// Holds the fields that tell the rows apart. Dates are kept as the portal wrote them, so
// 08/01/2026 18:00 stands between rows written in other formats: the order comes from the time
// meant, not from the text.
struct Expected {
    const char* district;
    const char* lsk;
    const char* ref_no;
    const char* tender_id;
    const char* closing_date;
    // 2 marks a row whose detail page was read, even when that gave no name, as in the SEHORE row;
    // 0 marks a name taken from the list or a detail page that failed.
    int parser_version;
};

// The realistic list, read in order of closing: the row whose closing time
// cannot be read comes last; the duplicate and the non-LSK rows are gone.
const std::vector<Expected> LIST_RECORDS = {
    {"BHOPAL", "KOLAR ROAD", "DEGS/BPL/LSK/17/2025", "2025_DCBPL_482512_1", "02-Jan-2026 03:00 PM",
     2},
    {"RAJGARH", "KHILCHIPUR", "DEGS/RJG/LSK/2025/118", "2025_DCRAJ_482311_1",
     "05-Jan-2026 05:00 PM", 0},
    {"VIDISHA", "SIRONJ", "DEGS/VDS/2025/44", "2025_DCVID_482400_1", "08/01/2026 18:00", 0},
    {"DEWAS", "SONKATCH", "DEGS/DWS/2025/71", "2025_DCDEW_482811_1", "10-01-2026 17:30", 2},
    {"SEHORE", "VERIFY", "DEGS/SEH/2025/12", "2025_DCSEH_482905_1", "12-Jan-2026 06:00 PM", 2},
    {"DATIA", "SEONDHA", "DEGS/DAT/2025/6", "2025_DCDAT_483002_1", "14-Jan-2026 05:00 PM", 2},
    {"DATIA", "VERIFY", "DEGS/DAT/2025/5", "2025_DCDAT_483001_1", "14-Jan-2026 05:00 PM", 0},
    {"NARMADAPURAM", "PIPARIYA", "DEGS/NMP/2025/09", "2025_DCNMP_482600_1", "20-Jan-2026 05:00PM",
     0},
};

// Compares by position, so a wrong order fails too. The size is asserted before the loop because
// the loop indexes both vectors; a failed ASSERT leaves this helper but not the test that called
// it.
void expect_records(const std::vector<LiveTenderRecord>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(got[i].district, want[i].district);
        EXPECT_EQ(got[i].lsk, want[i].lsk);
        EXPECT_EQ(got[i].ref_no, want[i].ref_no);
        EXPECT_EQ(got[i].tender_id, want[i].tender_id);
        EXPECT_EQ(got[i].closing_date, want[i].closing_date);
        EXPECT_EQ(got[i].parser_version, want[i].parser_version);
        EXPECT_EQ(got[i].organisation, "District Collectorate");
    }
}

TEST(PortalAddress, TheEnvironmentReplacesTheBuiltInAddressWhenItIsAWebAddress) {
    const struct {
        const char* env;  // null: not set
        std::string want;
    } cases[] = {
        {nullptr, ORVANE_PORTAL_URL},
        {"", ORVANE_PORTAL_URL},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://mirror.example.org/", "https://mirror.example.org/"},
        {"HTTPS://Mirror.Example.org", "HTTPS://Mirror.Example.org"},
        {"file:///etc/passwd", ORVANE_PORTAL_URL},
        {"javascript:alert(1)", ORVANE_PORTAL_URL},
        {"https://", ORVANE_PORTAL_URL},
        {"https:///path", ORVANE_PORTAL_URL},
        {"https://host name", ORVANE_PORTAL_URL},
        {"https://host\n", ORVANE_PORTAL_URL},
        {"mirror.example.org", ORVANE_PORTAL_URL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        // A null entry has to clear the variable, since setenv needs a string and the value of the
        // previous case would otherwise still be set.
        if (c.env)
            ::setenv(PORTAL_URL_ENV, c.env, 1);
        else
            ::unsetenv(PORTAL_URL_ENV);
        EXPECT_EQ(portal_address(), c.want);
        EXPECT_EQ(live_tender_org_page(), live_tender_org_page(c.want));
    }
    ::unsetenv(PORTAL_URL_ENV);
}

TEST(PortalReader, ReadsTheCollectorateListEndToEnd) {
    LoopbackPortal portal;
    std::vector<std::string> progress;
    const LiveTenderRead read = portal_fetch_live_tenders(
        portal.org_page(), [&](const std::string& line) { progress.push_back(line); });
    expect_records(read.records, LIST_RECORDS);

    // The session id the portal hands out. It sits in the list address after SP3 and in the detail
    // link after SL, so both addresses belong to the session of this read.
    const std::string sid = "6F1A2B3C4D5E1.node1";
    EXPECT_EQ(read.list_url, portal.base() + "/nicgep/list/collectorate?sp=SP3" + sid);
    const LiveTenderRecord& khilchipur = read.records[1];
    EXPECT_EQ(khilchipur.publish_date, "12-Dec-2025 10:30 AM");
    EXPECT_EQ(khilchipur.opening_date, "06-Jan-2026 11:00 AM");
    EXPECT_EQ(khilchipur.title,
              "[Selection of Operator for Lok Sewa Kendra Khilchipur, District Rajgarh (Régie)]");
    EXPECT_EQ(khilchipur.detail_url,
              portal.base() +
                  "/nicgep/app?component=%24DirectLink_0&page=FrontEndViewTender&service=direct"
                  "&session=T&sp=SL" +
                  sid + "&tid=101");
    EXPECT_EQ(khilchipur.source_url, read.list_url);
    // The DirectLink named "View Tender" is the Bhopal row's detail link.
    EXPECT_NE(read.records[0].detail_url.find("tid=103"), std::string::npos);

    // One session: the organisation page, the list and only the detail
    // pages of records without a name (one of them fails with HTTP 500).
    EXPECT_EQ(portal.sessions_opened(), 1);
    EXPECT_EQ(portal.org_hits(), 1);
    EXPECT_EQ(portal.list_hits(), 1);
    // Four rows carry parser version 2, and the DATIA row left at VERIFY with version 0 is the one
    // that failed: 4 + 1 = 5 requests. The three rows named from the list cause none.
    EXPECT_EQ(portal.detail_hits(), 5);
    EXPECT_EQ(progress.front(), "Connecting to MP Tenders...");
}

TEST(PortalReader, SendsThePortalHeaders) {
    LoopbackPortal portal;
    auto opener = portal_opener();
    portal_fetch(*opener, portal.org_page());
    auto headers = portal.org_request_headers();
    // Looks a header up in whatever the headers variable holds at the time of the call, because it
    // captures by reference; after the second fetch it therefore reads the newer request. Names
    // are matched with their case, and a header sent twice or not at all fails the count.
    auto value = [&](const std::string& name) {
        std::string found;
        int count = 0;
        for (const auto& [k, v] : headers) {
            if (k == name) {
                found = v;
                ++count;
            }
        }
        EXPECT_EQ(count, 1) << name;
        return found;
    };
    EXPECT_EQ(value("User-Agent"),
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/152 "
              "Safari/537.36");
    EXPECT_EQ(value("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(value("Accept-Language"), "en-IN,en;q=0.9");
    EXPECT_EQ(value("Cache-Control"), "no-cache");
    EXPECT_EQ(value("Pragma"), "no-cache");
    // The session cookie goes back on the next request of the same client only.
    portal_fetch(*opener, portal.org_page());
    headers = portal.org_request_headers();
    EXPECT_EQ(value("Cookie"), "JSESSIONID=6F1A2B3C4D5E1.node1");
    // A fresh opener starts without cookies, so the portal has to open a second session; the two
    // earlier requests shared the first.
    portal_fetch(*portal_opener(), portal.org_page());
    EXPECT_EQ(portal.sessions_opened(), 2);
}

TEST(PortalReader, ListInLatin1ReadsLikeUtf8) {
    LoopbackPortal utf8;
    LoopbackPortal latin1(PortalOptions{.latin1 = true});
    const auto a = portal_fetch_live_tenders(utf8.org_page()).records;
    const auto b = portal_fetch_live_tenders(latin1.org_page()).records;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].title, b[i].title);
        EXPECT_EQ(a[i].lsk, b[i].lsk);
    }
    // Equal titles could both be wrong, so the UTF-8 bytes C3 A9 of the accented letter are looked
    // for in the row at index 1, the Khilchipur one.
    EXPECT_NE(b[1].title.find("R\xC3\xA9gie"), std::string::npos);
}

TEST(PortalReader, OtherValidMarkupGivesTheSameRecords) {
    LoopbackPortal portal(PortalOptions{.list = ListPage::RecastMarkup});
    const auto records = portal_fetch_live_tenders(portal.org_page()).records;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].lsk, "KHILCHIPUR");
    EXPECT_EQ(records[0].ref_no, "DEGS/RJG/LSK/2025/118");
    EXPECT_EQ(records[0].tender_id, "2025_DCRAJ_482311_1");
    EXPECT_EQ(records[0].publish_date, "12-DEC-2025 10:30 am");
    EXPECT_EQ(records[0].closing_date, "05/01/2026 17:00");
    EXPECT_EQ(records[0].opening_date, "6-1-2026");
    EXPECT_NE(records[0].detail_url.find("/nicgep/app?component=%24DirectLink_0&page="),
              std::string::npos);
    EXPECT_EQ(records[1].lsk, "SIRONJ");
    EXPECT_EQ(records[1].title, "Operation of Sironj Lok Seva Kendra \u2013 District Vidisha");
    EXPECT_EQ(records[2].lsk, "BARELI");
    EXPECT_EQ(records[2].district, "RAISEN");
    // An empty detail address does not cost the row its place in the result.
    EXPECT_EQ(records[2].detail_url, "");
}

TEST(PortalReader, OrganisationLinkFoundByItsText) {
    LoopbackPortal portal(PortalOptions{.org = OrgPage::LinkByNameOnly});
    EXPECT_EQ(portal_fetch_live_tenders(portal.org_page()).records.size(), LIST_RECORDS.size());
}

TEST(PortalReader, TruncatedListKeepsTheCompleteRows) {
    LoopbackPortal portal(PortalOptions{.list = ListPage::Truncated});
    const auto records = portal_fetch_live_tenders(portal.org_page()).records;
    // 8 rows less the one the cut falls into. That row is dropped whole, not returned with the
    // fields read so far.
    EXPECT_EQ(records.size(), LIST_RECORDS.size() - 1);
    for (const auto& r : records)
        EXPECT_NE(r.tender_id, "2025_DCDAT_483002_1");
}

TEST(PortalReader, FailuresEndInTheirMessages) {
    const std::string no_rows =
        "No active LSK tender rows were found under District Collectorate. Cached data will "
        "remain available.";
    struct Case {
        const char* name;
        PortalOptions options;
        // Compared as a prefix, because the redirect message goes on with a port number that
        // differs from run to run.
        std::string message;
    };
    const std::vector<Case> cases = {
        {"organisation page asks for CAPTCHA",
         {.org = OrgPage::Captcha},
         "District Collectorate organisation link was not found on MP Tenders. The portal may be "
         "asking for CAPTCHA or may have changed its page format."},
        {"list asks for CAPTCHA",
         {.list = ListPage::Captcha},
         "MP Tenders returned no LSK rows and appears to require CAPTCHA. Cached data will remain "
         "available."},
        {"no LSK rows", {.list = ListPage::NoLskRows}, no_rows},
        {"server error", {.list = ListPage::ServerError}, "HTTP Error 500: Internal Server Error"},
        {"binary body", {.list = ListPage::Binary}, no_rows},
        {"redirect loop", {.list = ListPage::RedirectLoop}, "Too many redirects from 127.0.0.1:"},
        {"no session cookie", {.set_cookie = false}, no_rows},
        {"20 MB page", {.list = ListPage::Huge}, no_rows},
    };
    // A new portal for each case keeps sessions and hit counts apart. ADD_FAILURE records a
    // missing exception and still lets the other cases run.
    for (const auto& c : cases) {
        LoopbackPortal portal(c.options);
        try {
            portal_fetch_live_tenders(portal.org_page());
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const PortalError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << c.name;
        }
    }
}

// A port on 127.0.0.1 with nothing listening, or one that accepts
// connections but never answers.
struct RawSocket {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    explicit RawSocket(bool listen) {
        // Zeroed, so the port stays 0 and the kernel picks a free one at bind; getsockname then
        // fills the structure with the port chosen.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // Without listen, a connection to the bound port is refused. With it the kernel completes
        // connections into the backlog though accept is not called, so a client connects, sends
        // its request and waits.
        if (listen)
            ::listen(fd, 4);
    }
    ~RawSocket() { ::close(fd); }
};

TEST(PortalReader, RefusedConnectionAndStalledReadFail) {
    auto opener = portal_opener();
    {
        // Stays alive during the fetch, which keeps the port bound and so out of reach of other
        // programs that might listen on it.
        RawSocket closed(false);
        const std::string url = "http://127.0.0.1:" + std::to_string(closed.port) + "/";
        try {
            portal_fetch(*opener, url);
            ADD_FAILURE() << "refused connection read";
        } catch (const PortalError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Could not read 127.0.0.1:", 0), 0u) << e.what();
        }
    }
    RawSocket silent(true);
    const auto start = std::chrono::steady_clock::now();
    try {
        portal_fetch(*opener, "http://127.0.0.1:" + std::to_string(silent.port) + "/", 1);
        ADD_FAILURE() << "silent server read";
    } catch (const PortalError& e) {
        EXPECT_EQ(std::string(e.what()), "Timed out after 1 seconds waiting for 127.0.0.1:" +
                                             std::to_string(silent.port) + ".");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST(PortalReader, StalledDetailPageLeavesItsRecordUnchanged) {
    LoopbackPortal portal(PortalOptions{.slow_detail = true});
    const auto start = std::chrono::steady_clock::now();
    // A short detail time-out: the read waits it out once, not the stall.
    const auto records = portal_fetch_live_tenders(portal.org_page(), {}, 1).records;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Shows that the time-out was in fact waited for; 800 ms leaves room for timers that fire a
    // little early. The upper bound of 4 s lies below the 5 s that five detail pages would take if
    // each ran out its second.
    EXPECT_GE(elapsed, std::chrono::milliseconds(800));
    EXPECT_LT(elapsed, std::chrono::seconds(4));
    std::vector<Expected> want = LIST_RECORDS;
    // The Seondha row keeps its unknown name and sorts after its twin.
    want[5] = {"DATIA", "VERIFY", "DEGS/DAT/2025/5", "2025_DCDAT_483001_1", "14-Jan-2026 05:00 PM",
               0};
    // Its version falls from 2 to 0 because its page was not read. SEONDHA came before VERIFY; now
    // that both rows say VERIFY, the one with reference 5 precedes the one with 6.
    want[6] = {"DATIA", "VERIFY", "DEGS/DAT/2025/6", "2025_DCDAT_483002_1", "14-Jan-2026 05:00 PM",
               0};
    expect_records(records, want);
}

TEST(PortalReader, BodyCharsetDecoding) {
    struct Case {
        const char* name;
        std::string body;
        const char* content_type;
        std::string text;
    };
    // A missing or unknown charset is read as UTF-8. Broken input turns into U+FFFD: the cut
    // sequence E2 82 gives one, while ED A0 80, an encoded surrogate, gives three, one for each
    // byte. The literal with FF is split because a hex escape would take the following b as a
    // further digit.
    const std::vector<Case> cases = {
        {"latin-1", "caf\xE9", "text/html; charset=ISO-8859-1", "caf\u00E9"},
        {"windows-1252 quotes", "\x93q\x94", "text/html;Charset=windows-1252", "\u201Cq\u201D"},
        {"utf-8 invalid bytes",
         "a\xFF"
         "b\xE2\x82",
         "text/html; charset=utf-8", "a\uFFFDb\uFFFD"},
        {"no charset", "\xE2\x82\xB9", "text/html", "\u20B9"},
        {"unknown charset", "\xE2\x82\xB9 \xC0", "text/html; charset=x-klingon", "\u20B9 \uFFFD"},
        {"ascii rejects high bytes", "a\xE9z", "text/html; charset=us-ascii", "a\uFFFDz"},
        {"surrogate encoded", "\xED\xA0\x80", "", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_portal_body(c.body, c.content_type), c.text) << c.name;
    }
}

}  // namespace
}  // namespace ovn::live
