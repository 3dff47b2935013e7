#pragma once

// The state of the live tender monitor that outlives its window: the current
// list, the source status, the last-updated and next-refresh texts, and the
// one-refresh-at-a-time mark. Owned by one thread (the GUI thread in the
// application); the refresh itself runs elsewhere and reports back here.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/live/live_list.h"
#include "app/live/portal_reader.h"
#include "app/live/portal_record.h"
#include "app/live/tender_cache.h"

namespace ovn::live {

inline constexpr int LIVE_TENDER_REFRESH_MS = 15 * 60 * 1000;
inline constexpr int LIVE_TENDER_FIRST_REFRESH_MS = 9000;

inline constexpr std::string_view LIVE_STATUS_OFFLINE = "OFFLINE CACHE";
inline constexpr std::string_view LIVE_STATUS_REFRESHING = "REFRESHING";
inline constexpr std::string_view LIVE_STATUS_REFRESHED = "SESSION REFRESHED";

// A list of records with its index, made where the work may take a while
// (a worker) and handed over whole.
struct IndexedTenders {
    std::vector<LiveTenderRecord> records;  // in the order of the read
    std::shared_ptr<const LiveTenderIndex> index;
};

class LiveTenderState {
public:
    // live_tenders: the current list in the order it was read.
    const std::vector<LiveTenderRecord>& live_tenders() const { return live_tenders_; }
    // The same records indexed for the list; shared, so a view may keep the
    // one it shows while the state moves on.
    const LiveTenderIndex& index() const { return *index_; }
    std::shared_ptr<const LiveTenderIndex> shared_index() const { return index_; }

    const std::string& status() const { return status_; }
    const std::string& last_updated() const { return last_; }
    const std::string& next_refresh() const { return next_; }
    bool refreshing() const { return refreshing_; }

    // The two status lines of the window.
    const std::string& first_line() const { return first_line_; }
    std::string second_line() const { return live_next_line(next_); }

    // load_live_cache_into_memory: the cached records become the list; a
    // saved-at time becomes the last-updated text ("T" as a blank) and the
    // status "OFFLINE CACHE".
    void load_cache(const LiveTenderCache& cache);

    // set_live_status. "SESSION REFRESHED" stamps the last-updated text
    // with `now` and the next-refresh text with `now` + 15 minutes.
    void set_status(std::string_view status, std::string_view message, LocalTime now);

    // Confirmations of copy actions replace the first line until the next
    // status change.
    void note(std::string line) { first_line_ = std::move(line); }

    // Marks a refresh as running and sets "REFRESHING"; false (and nothing
    // changed) while one runs already.
    bool begin_refresh(LocalTime now);

    // A successful read: its records become the list.
    void refresh_succeeded(std::vector<LiveTenderRecord> records, LocalTime now);
    void refresh_succeeded(IndexedTenders read, LocalTime now);

    // A failed read: the cache as read again keeps or replaces the list,
    // the status goes back to "OFFLINE CACHE" with the failure's text.
    void refresh_failed(std::string_view reason, const LiveTenderCache& cache, LocalTime now);
    // The same with the cache's records already indexed (`cache_list`).
    void refresh_failed(std::string_view reason, IndexedTenders cache_list,
                        const std::string& saved_at, LocalTime now);

private:
    void set_records(IndexedTenders list);

    std::vector<LiveTenderRecord> live_tenders_;
    std::shared_ptr<const LiveTenderIndex> index_ = std::make_shared<const LiveTenderIndex>();
    std::string status_{LIVE_STATUS_OFFLINE};
    std::string last_;
    std::string next_;
    std::string first_line_ = live_status_line(LIVE_STATUS_OFFLINE, {}, {});
    bool refreshing_ = false;
};

// The work of one refresh, for a worker thread: reads the live tenders in a
// fresh portal session and renews the tender cache in `data_root` with them.
// Throws PortalError (the cache is then left as it was).
std::vector<LiveTenderRecord> read_and_cache_live_tenders(
    const std::string& org_page, const std::filesystem::path& data_root,
    const LiveProgress& progress = {},
    long detail_timeout_seconds = PORTAL_DETAIL_TIMEOUT_SECONDS);

// What one refresh brings back to the state: the new list, or the failure
// with the cache as read again.
struct LiveRefreshOutcome {
    bool ok = false;
    std::string failure;
    IndexedTenders list;   // the read, or the cache's records
    std::string saved_at;  // of the cache, after a failure
};

// The whole work of one refresh, for a worker thread: the read and the cache
// renewed, or on any failure (a PortalError or another exception) the cache
// read again; either list indexed.
LiveRefreshOutcome run_live_refresh(const std::string& org_page,
                                    const std::filesystem::path& data_root,
                                    const LiveProgress& progress = {},
                                    long detail_timeout_seconds = PORTAL_DETAIL_TIMEOUT_SECONDS);

// Hands a refresh's outcome to the state.
void apply_live_refresh(LiveTenderState& state, LiveRefreshOutcome outcome, LocalTime now);

}  // namespace ovn::live
