/*
 * Holds the state behind the live tender list and carries one refresh from the portal into it. A
 * refresh starts with begin_refresh, which claims the state; run_live_refresh then does the
 * reading, caching and indexing without touching that state, and apply_live_refresh hands its
 * outcome over. Success replaces the list and the times, while failure falls back to the cached
 * list and an offline status. Records and their index travel as a pair, so both are replaced
 * together.
 */
#include "app/live/live_state.h"

#include <algorithm>

namespace ovn::live {
namespace {

// Turns "2031-04-05T10:20:30" into "2031-04-05 10:20:30"; every capital T in the text is replaced,
// not just the separator.
std::string saved_at_text(std::string saved_at) {
    std::replace(saved_at.begin(), saved_at.end(), 'T', ' ');
    return saved_at;
}

}  // namespace

namespace {

IndexedTenders index_live_tenders(std::vector<LiveTenderRecord> records) {
    // The index gets its own copy, because the records are moved into the result on the next line.
    auto index = std::make_shared<const LiveTenderIndex>(records);
    return {std::move(records), std::move(index)};
}

}  // namespace

void LiveTenderState::set_records(IndexedTenders list) {
    // A list that comes without an index gets one here, which has to happen before its records are
    // moved away below.
    index_ =
        list.index ? std::move(list.index) : std::make_shared<const LiveTenderIndex>(list.records);
    live_tenders_ = std::move(list.records);
}

void LiveTenderState::load_cache(const LiveTenderCache& cache) {
    set_records(index_live_tenders(cache.records));
    // Without a save time the records are still taken over, but the status and the first line stay
    // as they were.
    if (!cache.saved_at.empty()) {
        last_ = saved_at_text(cache.saved_at);
        status_ = LIVE_STATUS_OFFLINE;
        first_line_ = live_status_line(status_, last_, {});
    }
}

void LiveTenderState::set_status(std::string_view status, std::string_view message, LocalTime now) {
    status_ = std::string(status);
    // Only a completed refresh moves the two times, so a running or failed one still shows when
    // the list was last updated.
    if (status == LIVE_STATUS_REFRESHED) {
        last_ = format_live_moment(now);
        next_ = format_live_moment(now + std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::milliseconds(LIVE_TENDER_REFRESH_MS)));
    }
    first_line_ = live_status_line(status_, last_, message);
}

bool LiveTenderState::begin_refresh(LocalTime now) {
    // The flag stays set until refresh_succeeded or refresh_failed clears it; until then a second
    // call changes nothing and returns false.
    if (refreshing_)
        return false;
    refreshing_ = true;
    set_status(LIVE_STATUS_REFRESHING, "Connecting to MP Tenders...", now);
    return true;
}

void LiveTenderState::refresh_succeeded(std::vector<LiveTenderRecord> records, LocalTime now) {
    refresh_succeeded(index_live_tenders(std::move(records)), now);
}

void LiveTenderState::refresh_succeeded(IndexedTenders read, LocalTime now) {
    refreshing_ = false;
    // Counted before the records are moved into set_records.
    const std::string message = std::to_string(read.records.size()) + " active LSK tender(s)";
    set_records(std::move(read));
    set_status(LIVE_STATUS_REFRESHED, message, now);
}

void LiveTenderState::refresh_failed(std::string_view reason, const LiveTenderCache& cache,
                                     LocalTime now) {
    refresh_failed(reason, index_live_tenders(cache.records), cache.saved_at, now);
}

void LiveTenderState::refresh_failed(std::string_view reason, IndexedTenders cache_list,
                                     const std::string& saved_at, LocalTime now) {
    refreshing_ = false;
    // An empty cache does not wipe a list that is already shown.
    if (!cache_list.records.empty())
        set_records(std::move(cache_list));
    // The cache's time only fills a gap; a time already shown is kept.
    if (last_.empty() && !saved_at.empty())
        last_ = saved_at_text(saved_at);
    set_status(LIVE_STATUS_OFFLINE, reason.empty() ? "Live refresh unavailable" : reason, now);
}

std::vector<LiveTenderRecord> read_and_cache_live_tenders(const std::string& org_page,
                                                          const std::filesystem::path& data_root,
                                                          const LiveProgress& progress,
                                                          long detail_timeout_seconds) {
    LiveTenderRead read = portal_fetch_live_tenders(org_page, progress, detail_timeout_seconds);
    // If saving throws, the records just read are not returned, and run_live_refresh reports a
    // failure with the cached list.
    save_live_tender_cache(read.records, data_root);
    return std::move(read.records);
}

LiveRefreshOutcome run_live_refresh(const std::string& org_page,
                                    const std::filesystem::path& data_root,
                                    const LiveProgress& progress, long detail_timeout_seconds) {
    LiveRefreshOutcome out;
    try {
        out.list = index_live_tenders(
            read_and_cache_live_tenders(org_page, data_root, progress, detail_timeout_seconds));
        out.ok = true;
        return out;
    } catch (const PortalError& e) {
        out.failure = e.what();
    } catch (const std::exception& e) {
        // Not the portal's doing (a full disk, say): reported the same way,
        // the cached list still shown.
        out.failure = e.what();
    }
    // Reached only after a caught exception, since success has already returned.
    LiveTenderCache cache = load_live_tender_cache(data_root);
    out.list = index_live_tenders(std::move(cache.records));
    out.saved_at = std::move(cache.saved_at);
    return out;
}

void apply_live_refresh(LiveTenderState& state, LiveRefreshOutcome outcome, LocalTime now) {
    if (outcome.ok) {
        state.refresh_succeeded(std::move(outcome.list), now);
    } else {
        state.refresh_failed(outcome.failure, std::move(outcome.list), outcome.saved_at, now);
    }
}

}  // namespace ovn::live
