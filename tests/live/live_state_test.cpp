/*
 * Follows the live list's state through start, cache load, refresh, success and failure, and
 * checks the two status lines shown for it. The first tests drive LiveTenderState directly with
 * fixed times. The later ones fetch from a LoopbackPortal and write a real cache file in a
 * directory of their own. A refresh goes through begin_refresh(), then run_live_refresh(), which
 * does the reading without touching the state, then apply_live_refresh(), which hands the outcome
 * over.
 */
#include "app/live/live_state.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/common/atomic_file.h"
#include "tests/live/loopback_portal.h"

namespace ovn::live {
namespace {

namespace fs = std::filesystem;
using testing::ListPage;
using testing::LoopbackPortal;
using testing::PortalOptions;

LocalTime at(int y, int mo, int d, int h, int mi) {
    return to_local_time(PortalDateTime{y, mo, d, h, mi});
}

// The reference is built from the tender ID, so records given different IDs also differ in their
// reference.
LiveTenderRecord named(const std::string& lsk, const std::string& tid) {
    LiveTenderRecord r;
    r.district = "BHOPAL";
    r.lsk = lsk;
    r.ref_no = "DEGS/BPL/" + tid;
    r.tender_id = tid;
    r.closing_date = "20-Jan-2026 05:00 PM";
    r.organisation = "District Collectorate";
    return r;
}

// Gives each test its own cache directory. The name holds the process ID and the test name, so
// tests running in parallel processes do not overwrite each other's cache.
class LiveState : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("ovn_live_state_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name; a missing directory is
        // no error for remove_all. The directory is not created here, so a test starts with no
        // cache at all.
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(LiveState, StartsOfflineAndTakesTheCache) {
    LiveTenderState s;
    EXPECT_EQ(s.status(), "OFFLINE CACHE");
    EXPECT_EQ(s.first_line(), "Source: OFFLINE CACHE   |   Last Updated: -");
    EXPECT_EQ(s.second_line(), "Next Auto Refresh: -");

    // Loading must fill both the list and the search index, which is why both sizes are checked.
    // The saved time is shown with a blank in place of its T.
    s.load_cache(
        {{named("KOLAR", "2025_A_1_1"), named("BERASIA", "2025_A_2_1")}, "2026-01-09T18:30:05"});
    EXPECT_EQ(s.live_tenders().size(), 2u);
    EXPECT_EQ(s.index().records().size(), 2u);
    EXPECT_EQ(s.last_updated(), "2026-01-09 18:30:05");
    EXPECT_EQ(s.first_line(), "Source: OFFLINE CACHE   |   Last Updated: 2026-01-09 18:30:05");

    // A missing cache leaves nothing known.
    LiveTenderState empty;
    empty.load_cache({});
    EXPECT_TRUE(empty.live_tenders().empty());
    EXPECT_EQ(empty.last_updated(), "");
}

TEST_F(LiveState, OneRefreshAtATime) {
    LiveTenderState s;
    const LocalTime now = at(2026, 1, 10, 9, 5);
    ASSERT_TRUE(s.begin_refresh(now));
    EXPECT_TRUE(s.refreshing());
    EXPECT_EQ(s.first_line(),
              "Source: REFRESHING   |   Last Updated: -   |   Connecting to MP Tenders...");
    // A note takes over the whole first line, not just its last part. It gives way again when the
    // refresh finishes, as the next expectations show.
    s.note("Copied Tender ID: 2025_A_1_1");
    EXPECT_FALSE(s.begin_refresh(now));
    // The refused start changed nothing.
    EXPECT_EQ(s.first_line(), "Copied Tender ID: 2025_A_1_1");

    // Success ends the refresh, stamps the time passed in and schedules the next run 15 minutes
    // later: 09:05 gives 09:20. After that begin_refresh() is accepted again.
    s.refresh_succeeded({named("KOLAR", "2025_A_1_1")}, now);
    EXPECT_FALSE(s.refreshing());
    EXPECT_EQ(s.status(), "SESSION REFRESHED");
    EXPECT_EQ(s.last_updated(), "10-01-2026 09:05 AM");
    EXPECT_EQ(s.next_refresh(), "10-01-2026 09:20 AM");
    EXPECT_EQ(s.first_line(),
              "Source: SESSION REFRESHED   |   Last Updated: 10-01-2026 09:05 AM"
              "   |   1 active LSK tender(s)");
    EXPECT_EQ(s.second_line(), "Next Auto Refresh: 10-01-2026 09:20 AM");
    EXPECT_TRUE(s.begin_refresh(now));
}

TEST_F(LiveState, FailedRefreshKeepsAListAndSaysWhy) {
    const LocalTime now = at(2026, 1, 10, 23, 50);
    struct Case {
        const char* name;
        LiveTenderCache cache;
        std::string reason;
        std::size_t records;
        const char* last;
        const char* line;
    };
    // An empty cache must not wipe the two tenders already in memory, whereas a cache with records
    // replaces them. An empty reason falls back to a general message, so the line still says that
    // the refresh failed.
    const std::vector<Case> cases = {
        {"no cache: the list in memory stays",
         {},
         "HTTP 500",
         2,
         "",
         "Source: OFFLINE CACHE   |   Last Updated: -   |   HTTP 500"},
        {"the cache read again replaces the list",
         {{named("SIRONJ", "2025_B_1_1")}, "2026-01-08T07:00:00"},
         "",
         1,
         "2026-01-08 07:00:00",
         "Source: OFFLINE CACHE   |   Last Updated: 2026-01-08 07:00:00   |   Live refresh "
         "unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveTenderState s;
        // The saved time is left empty so that no last-updated time is known yet. That is the
        // condition under which the second case can take its time from the cache.
        s.load_cache({{named("KOLAR", "2025_A_1_1"), named("BERASIA", "2025_A_2_1")}, ""});
        ASSERT_TRUE(s.begin_refresh(now));
        s.refresh_failed(c.reason, c.cache, now);
        EXPECT_FALSE(s.refreshing());
        EXPECT_EQ(s.status(), "OFFLINE CACHE");
        EXPECT_EQ(s.live_tenders().size(), c.records);
        EXPECT_EQ(s.index().records().size(), c.records);
        EXPECT_EQ(s.last_updated(), c.last);
        EXPECT_EQ(s.first_line(), c.line);
    }

    // A known last-updated time is not replaced by the cache's.
    LiveTenderState s;
    s.begin_refresh(now);
    s.refresh_succeeded({named("KOLAR", "2025_A_1_1")}, now);
    s.begin_refresh(now);
    s.refresh_failed("timed out", {{named("SIRONJ", "2025_B_1_1")}, "2026-01-08T07:00:00"}, now);
    EXPECT_EQ(s.last_updated(), "10-01-2026 11:50 PM");
    // 23:50 plus 15 minutes passes midnight, so the date has to move on along with the time.
    EXPECT_EQ(s.next_refresh(), "11-01-2026 12:05 AM");
}

TEST_F(LiveState, RefreshAgainstThePortalRenewsTheCache) {
    LoopbackPortal portal;
    const auto records = read_and_cache_live_tenders(portal.org_page(), dir_);
    // Asserted because front() is called on these lists further down, which is undefined on an
    // empty one.
    ASSERT_EQ(records.size(), 8u);
    const LiveTenderCache cache = load_live_tender_cache(dir_);
    ASSERT_EQ(cache.records.size(), records.size());
    EXPECT_EQ(cache.records.front().tender_id, records.front().tender_id);

    LiveTenderState s;
    s.begin_refresh(local_now());
    s.refresh_succeeded(records, local_now());
    EXPECT_EQ(s.index().records().front().lsk, "KOLAR ROAD");
}

TEST_F(LiveState, RefreshOutcomeCarriesTheListOrTheCache) {
    LoopbackPortal portal;
    LiveTenderState s;
    const LocalTime now = at(2026, 1, 10, 9, 0);

    ASSERT_TRUE(s.begin_refresh(now));
    // This run succeeds and also fills the cache in dir_. The failing run below depends on it for
    // its eight records and its saved time.
    LiveRefreshOutcome ok = run_live_refresh(portal.org_page(), dir_);
    ASSERT_TRUE(ok.ok);
    ASSERT_TRUE(ok.list.index);
    EXPECT_EQ(ok.list.index->records().size(), 8u);
    // The outcome is moved into the state, so it has to be inspected before this call, not after
    // it.
    apply_live_refresh(s, std::move(ok), now);
    EXPECT_EQ(s.status(), "SESSION REFRESHED");
    EXPECT_EQ(s.live_tenders().size(), 8u);
    // Holds on to the present index while the state goes on to another one, as a view would.
    const auto shown = s.shared_index();

    portal.set_list(ListPage::ServerError);
    ASSERT_TRUE(s.begin_refresh(now));
    LiveRefreshOutcome failed = run_live_refresh(portal.org_page(), dir_);
    EXPECT_FALSE(failed.ok);
    // rfind with position 0 tests for a prefix: it returns 0 only if the text starts with it.
    EXPECT_EQ(failed.failure.rfind("HTTP Error 500: ", 0), 0u) << failed.failure;
    EXPECT_EQ(failed.list.records.size(), 8u);
    EXPECT_FALSE(failed.saved_at.empty());
    apply_live_refresh(s, std::move(failed), now);
    EXPECT_EQ(s.status(), "OFFLINE CACHE");
    EXPECT_EQ(s.live_tenders().size(), 8u);
    EXPECT_NE(s.first_line().find("HTTP Error 500: "), std::string::npos);
    // A view still holding the earlier index keeps it whole.
    EXPECT_EQ(shown->records().size(), 8u);
}

TEST_F(LiveState, FiveThousandTendersWithHostileText) {
    LoopbackPortal portal(PortalOptions{.list = ListPage::ManyTenders});
    const auto outcome = run_live_refresh(portal.org_page(), dir_);
    ASSERT_TRUE(outcome.ok) << outcome.failure;
    const auto& records = outcome.list.records;
    ASSERT_EQ(records.size(), static_cast<std::size_t>(testing::MANY_TENDERS));
    // Nothing needed a detail page: every row names its centre.
    EXPECT_EQ(portal.detail_hits(), 0);
    std::size_t markup = 0, control = 0, huge = 0;
    for (const auto& r : records) {
        // Adds 1 for each title that contains the text, since a true comparison counts as 1. The
        // titles must arrive unaltered, with markup, the bell character and great length intact.
        markup += r.title.find("<script>alert(1)</script>") != std::string::npos;
        control += r.title.find('\x07') != std::string::npos;
        huge += r.title.size() > 5000;
        // Only the first 120 characters are printed, as some titles run past 5000.
        EXPECT_NE(r.lsk, "VERIFY") << r.title.substr(0, 120);
    }
    EXPECT_EQ(markup, 10u);
    EXPECT_EQ(control, 10u);
    EXPECT_EQ(huge, 10u);
    // The cache holds them all and reads back the same.
    EXPECT_EQ(load_live_tender_cache(dir_).records.size(), records.size());
    // The same query in other letter case and with stray blanks must find as many rows, and
    // visible() and visible_records() must agree on the count.
    EXPECT_EQ(outcome.list.index->visible({"centre b", "REWA"}).size(),
              outcome.list.index->visible_records({"CENTRE B", " rewa "}).size());
}

TEST_F(LiveState, FailedReadLeavesTheCacheAsItWas) {
    LoopbackPortal portal;
    read_and_cache_live_tenders(portal.org_page(), dir_);
    // Comparing the raw text is stricter than comparing loaded records: a rewrite with the same
    // tenders but a new saved time would show up as well.
    const std::string before = read_whole_file(live_tender_cache_file(dir_));
    // A page without any LSK rows counts as a failed read too, so it raises PortalError instead of
    // replacing a good cache with an empty list.
    for (ListPage kind : {ListPage::ServerError, ListPage::Captcha, ListPage::NoLskRows}) {
        portal.set_list(kind);
        EXPECT_THROW(read_and_cache_live_tenders(portal.org_page(), dir_), PortalError);
        EXPECT_EQ(read_whole_file(live_tender_cache_file(dir_)), before);
    }
}

}  // namespace
}  // namespace ovn::live
