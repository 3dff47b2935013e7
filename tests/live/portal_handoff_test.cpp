/*
 * Checks how a selected tender or the collectorate's list becomes an address that a browser can
 * open with a public session in it. The matching, encoding and address rules are tried on small
 * tables of cases, while other tests start a LoopbackPortal, read its pages over the loopback
 * interface and count the requests it got. Resolved tender sessions stay in
 * PORTAL_DOWNLOAD_SESSIONS, guarded by PORTAL_SESSION_LOCK, so the fixture empties that store
 * around each test. Expected failures are PortalErrors with an exact text; an ADD_FAILURE behind
 * the call reports one that returned instead.
 */
#include "app/live/portal_handoff.h"
#include "app/live/portal_handoff_p.h"

#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/live/portal_url.h"
#include "tests/live/loopback_portal.h"

namespace ovn::live {
namespace {

using testing::ListPage;
using testing::LoopbackPortal;
using testing::OrgPage;
using testing::PortalOptions;

class PortalHandoff : public ::testing::Test {
protected:
    // The store is global and outlives a test; a leftover entry could spare a later test the
    // requests it counts.
    void SetUp() override {
        std::lock_guard lock(PORTAL_SESSION_LOCK);
        PORTAL_DOWNLOAD_SESSIONS.clear();
    }
    void TearDown() override { SetUp(); }

    static LiveTenderRecord target(const char* tender_id, const char* ref, const char* district,
                                   const char* lsk) {
        LiveTenderRecord r;
        r.tender_id = tender_id;
        r.ref_no = ref;
        r.district = district;
        r.lsk = lsk;
        return r;
    }
};

const std::string UNIQUE_FAILURE =
    "The selected tender could not be identified uniquely in a fresh portal session. Refresh "
    "the list and select it again.";

// An ID decides alone when there is one: surrounding blanks are ignored and the other fields may
// be empty. An empty ID or the placeholder VERIFY leads to reference, district and name together.
TEST_F(PortalHandoff, MatchByTenderIdOrByReferenceDistrictAndName) {
    const std::vector<LiveTenderRecord> fresh = {
        target("2025_A_1_1", "R/1", "REWA", "X"),
        target("2025_A_2_1", "R/2", "REWA", "Y"),
        target("2025_A_2_1", "R/2b", "REWA", "Y"),
        target("VERIFY", "R/3", "SATNA", "VERIFY"),
    };
    EXPECT_EQ(portal_match_record(fresh, target(" 2025_A_1_1 ", "", "", "")).ref_no, "R/1");
    EXPECT_EQ(portal_match_record(fresh, target("VERIFY", "R/3", "SATNA", "VERIFY")).ref_no,
              "R/3");
    EXPECT_EQ(portal_match_record(fresh, target("", "R/1", "REWA", "X")).tender_id, "2025_A_1_1");
    // The first target's ID stands on two rows, and its reference R/2 is not used to pick one. The
    // second's unknown ID is not rescued by fields that fit R/1. The third differs from R/3 in the
    // name alone.
    for (const auto& missing : {target("2025_A_2_1", "R/2", "REWA", "Y"),  // twice in the list
                                target("2025_A_9_1", "R/1", "REWA", "X"),  // gone
                                target("VERIFY", "R/3", "SATNA", "Z")}) {
        try {
            portal_match_record(fresh, missing);
            ADD_FAILURE() << missing.tender_id;
        } catch (const PortalError& e) {
            EXPECT_EQ(e.what(), UNIQUE_FAILURE);
        }
    }
}

TEST_F(PortalHandoff, BrowserUrlCarriesTheSession) {
    LoopbackPortal portal;
    auto opener = portal_opener();
    // The fetch is made for its cookie: the opener keeps the session that the addresses below must
    // carry.
    portal_fetch(*opener, portal.org_page());
    const std::string s = ";jsessionid=6F1A2B3C4D5E1.node1";
    // The session goes behind the path, before a query or fragment, and straight behind the host
    // when there is no path. Older jsessionid parts are dropped, two of them in the third case.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://h.example/nicgep/app?page=X&service=page#top",
         "https://h.example/nicgep/app" + s + "?page=X&service=page#top"},
        {"https://h.example/nicgep/app;jsessionid=OLD?page=X",
         "https://h.example/nicgep/app" + s + "?page=X"},
        {"https://h.example/a;jsessionid=OLD;jsessionid=OLDER", "https://h.example/a" + s},
        {"https://h.example", "https://h.example" + s},
        {"https://h.example?q=1", "https://h.example" + s + "?q=1"},
    };
    for (const auto& [url, want] : cases)
        EXPECT_EQ(portal_browser_url(*opener, url), want) << url;

    try {
        portal_browser_url(*portal_opener(), "https://h.example/");
        ADD_FAILURE() << "no session";
    } catch (const PortalError& e) {
        EXPECT_STREQ(e.what(), "MP Tenders did not provide a public session. Please retry.");
    }
}

TEST_F(PortalHandoff, PercentEncodingLeavesOnlyUnreservedCharacters) {
    // The two bytes of a UTF-8 é are encoded one by one as %C3%A9, and a blank becomes %20, not a
    // plus sign.
    EXPECT_EQ(percent_encode("Ab9_.-~ /+=;?&%\xC3\xA9"), "Ab9_.-~%20%2F%2B%3D%3B%3F%26%25%C3%A9");
}

TEST_F(PortalHandoff, PortalAddressIsHttpOnThePortalsOwnHostAndPort) {
    const std::string portal = "https://mptenders.gov.in/nicgep/app?page=FrontEndTendersByOrganisation";
    // Case does not matter in scheme and host, and :443 equals the https default. In the address
    // with @ the portal's name is user information and the host is elsewhere.example; in the one
    // before it the name merely begins a longer host.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://mptenders.gov.in/nicgep/app?tid=1", true},
        {"HTTPS://MPTenders.GOV.in:443/nicgep/app", true},
        {"http://mptenders.gov.in/nicgep/app", false},  // down from https
        {"https://mptenders.gov.in:8443/nicgep/app", false},
        {"https://elsewhere.example/nicgep/app", false},
        {"https://mptenders.gov.in.elsewhere.example/", false},
        {"https://mptenders.gov.in@elsewhere.example/", false},
        {"javascript:location='https://mptenders.gov.in/'", false},
        {"file:///etc/passwd", false},
        {"ftp://mptenders.gov.in/x", false},
        {"/nicgep/app", false},
        {"", false},
    };
    for (const auto& [url, own] : cases)
        EXPECT_EQ(is_portal_address(url, portal), own) << url;
    // A plain http portal (as the loopback one) is matched on host and port.
    EXPECT_TRUE(is_portal_address("http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b"));
    EXPECT_FALSE(is_portal_address("http://127.0.0.1:8081/a", "http://127.0.0.1:8080/b"));
    // Hosts are compared as written: localhost is not resolved to 127.0.0.1.
    EXPECT_FALSE(is_portal_address("http://localhost:8080/a", "http://127.0.0.1:8080/b"));
}

TEST_F(PortalHandoff, LinksOffThePortalNeverGetTheSession) {
    LoopbackPortal portal({.list = ListPage::ForeignLinks});
    // list_page_html turns these three links into another site, a script and another port of the
    // same machine. Khilchipur also stands on the sixth row with an untouched link, which must not
    // be used in place of the first.
    for (const char* tender : {"2025_DCRAJ_482311_1", "2025_DCVID_482400_1", "2025_DCNMP_482600_1"}) {
        SCOPED_TRACE(tender);
        try {
            const std::string url =
                portal_browser_tender_url(target(tender, "", "", ""), portal.org_page());
            ADD_FAILURE() << "opened " << url;
        } catch (const PortalError& e) {
            EXPECT_STREQ(e.what(), "The tender detail link is unavailable.");
        }
    }
    // The tenders whose links stay on the portal open as before.
    EXPECT_EQ(portal_browser_tender_url(target("2025_DCSEH_482905_1", "", "", ""),
                                         portal.org_page())
                  .rfind(portal.base() + "/nicgep/app;jsessionid=", 0),
              0u);

    LoopbackPortal foreign_list({.org = OrgPage::ForeignListLink});
    try {
        const std::string url = portal_browser_org_url(foreign_list.org_page());
        ADD_FAILURE() << "opened " << url;
    } catch (const PortalError& e) {
        EXPECT_STREQ(e.what(), "The District Collectorate tender list link is unavailable.");
    }
}

TEST_F(PortalHandoff, CollectorateListInAFreshSession) {
    LoopbackPortal portal;
    const std::string url = portal_browser_org_url(portal.org_page());
    // The list link already carries the session in its path: replaced, not doubled.
    EXPECT_EQ(url, portal.base() +
                       "/nicgep/app;jsessionid=6F1A2B3C4D5E1.node1?component=%24DirectLink_1"
                       "&page=FrontEndTendersByOrganisation&service=direct&session=T"
                       "&sp=SP36F1A2B3C4D5E1.node1");
    // The address is built from the organisation page alone; fetching the list is left to the
    // browser.
    EXPECT_EQ(portal.list_hits(), 0);
}

TEST_F(PortalHandoff, TenderSessionIsResolvedOnceAndReused) {
    LoopbackPortal portal;
    const LiveTenderRecord khilchipur =
        target("2025_DCRAJ_482311_1", "old ref", "RAJGARH", "KHILCHIPUR");
    const std::string first = portal_browser_tender_url(khilchipur, portal.org_page());
    // Rows 1 and 6 hold the same tender; DirectLink_0, not DirectLink_5, shows that the first
    // row's link is taken. The outdated reference does no harm, as the ID decides.
    EXPECT_EQ(first, portal.base() +
                         "/nicgep/app;jsessionid=6F1A2B3C4D5E1.node1?component=%24DirectLink_0"
                         "&page=FrontEndViewTender&service=direct&session=T"
                         "&sp=SL6F1A2B3C4D5E1.node1&tid=101");
    EXPECT_EQ(portal_browser_tender_url(khilchipur, portal.org_page()), first);
    EXPECT_EQ(portal.org_hits(), 1);
    EXPECT_EQ(portal.list_hits(), 1);

    // Without a real tender ID the tender is found afresh every time.
    const LiveTenderRecord nameless = target("VERIFY", "DEGS/SEH/2025/12", "SEHORE", "VERIFY");
    portal.set_list(ListPage::Tenders);
    LiveTenderRecord found = portal_fresh_record(nameless, portal.org_page()).first;
    EXPECT_EQ(found.tender_id, "2025_DCSEH_482905_1");
    portal_fresh_record(nameless, portal.org_page());
    // One list request from the first opening and one for each of the two fresh look-ups.
    EXPECT_EQ(portal.list_hits(), 3);
}

TEST_F(PortalHandoff, ConcurrentOpeningsShareOneResolution) {
    LoopbackPortal portal;
    const LiveTenderRecord sironj = target("2025_DCVID_482400_1", "", "", "");
    // The async policy forces real threads; a deferred call would run inside get() and the two
    // would never overlap. The lambdas hold references to portal and sironj, which outlive the
    // futures declared after them.
    auto a = std::async(std::launch::async,
                        [&] { return portal_browser_tender_url(sironj, portal.org_page()); });
    auto b = std::async(std::launch::async,
                        [&] { return portal_browser_tender_url(sironj, portal.org_page()); });
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(portal.list_hits(), 1);
}

TEST_F(PortalHandoff, TenderThatCannotBeOpened) {
    struct Case {
        const char* name;
        PortalOptions options;
        LiveTenderRecord target;
        std::string message;
    };
    // The Bareli row of the recast list has no anchor, so that tender is found but has nothing to
    // open. Without a cookie the expected failure is that of identification, not the
    // missing-session text of portal_browser_url.
    const std::vector<Case> cases = {
        {"left the list",
         {.list = ListPage::NoLskRows},
         target("2025_DCRAJ_482311_1", "", "", ""),
         UNIQUE_FAILURE},
        {"tender ID twice",
         {.duplicate_ids = true},
         target("2025_DCRAJ_482311_1", "", "", ""),
         UNIQUE_FAILURE},
        {"no detail link",
         {.list = ListPage::RecastMarkup},
         target("2025_DCRSN_483100_1", "", "", ""),
         "The tender detail link is unavailable."},
        {"no session",
         {.set_cookie = false},
         target("2025_DCRAJ_482311_1", "", "", ""),
         UNIQUE_FAILURE},
        {"server error",
         {.list = ListPage::ServerError},
         target("2025_DCRAJ_482311_1", "", "", ""),
         "HTTP Error 500: Internal Server Error"},
    };
    for (const auto& c : cases) {
        LoopbackPortal portal(c.options);
        try {
            portal_browser_tender_url(c.target, portal.org_page());
            ADD_FAILURE() << c.name;
        } catch (const PortalError& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
        // Only a tender found in its fresh session keeps that session.
        std::lock_guard lock(PORTAL_SESSION_LOCK);
        // Bareli is identified before its link is found missing, so its session stays. The lock is
        // taken after the call has ended and covers both the count and the clearing.
        EXPECT_EQ(PORTAL_DOWNLOAD_SESSIONS.size(),
                  std::string(c.name) == "no detail link" ? 1u : 0u)
            << c.name;
        // Otherwise Bareli's entry would be counted in the cases after it.
        PORTAL_DOWNLOAD_SESSIONS.clear();
    }
}

}  // namespace
}  // namespace ovn::live
