#include "app/live/live_state.h"

#include <algorithm>

namespace ovn::live {
namespace {

std::string saved_at_text(std::string saved_at) {
    std::replace(saved_at.begin(), saved_at.end(), 'T', ' ');
    return saved_at;
}

}  // namespace

void LiveTenderState::set_records(std::vector<LiveTenderRecord> records) {
    index_ = LiveTenderIndex(records);
    live_tenders_ = std::move(records);
}

void LiveTenderState::load_cache(const LiveTenderCache& cache) {
    set_records(cache.records);
    if (!cache.saved_at.empty()) {
        last_ = saved_at_text(cache.saved_at);
        status_ = LIVE_STATUS_OFFLINE;
        first_line_ = live_status_line(status_, last_, {});
    }
}

void LiveTenderState::set_status(std::string_view status, std::string_view message,
                                 LocalTime now) {
    status_ = std::string(status);
    if (status == LIVE_STATUS_REFRESHED) {
        last_ = format_live_moment(now);
        next_ = format_live_moment(
            now + std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::milliseconds(LIVE_TENDER_REFRESH_MS)));
    }
    first_line_ = live_status_line(status_, last_, message);
}

bool LiveTenderState::begin_refresh(LocalTime now) {
    if (refreshing_)
        return false;
    refreshing_ = true;
    set_status(LIVE_STATUS_REFRESHING, "Connecting to MP Tenders...", now);
    return true;
}

void LiveTenderState::refresh_succeeded(std::vector<LiveTenderRecord> records, LocalTime now) {
    refreshing_ = false;
    const std::string message = std::to_string(records.size()) + " active LSK tender(s)";
    set_records(std::move(records));
    set_status(LIVE_STATUS_REFRESHED, message, now);
}

void LiveTenderState::refresh_failed(std::string_view reason, const LiveTenderCache& cache,
                                     LocalTime now) {
    refreshing_ = false;
    if (!cache.records.empty())
        set_records(cache.records);
    if (last_.empty() && !cache.saved_at.empty())
        last_ = saved_at_text(cache.saved_at);
    set_status(LIVE_STATUS_OFFLINE, reason.empty() ? "Live refresh unavailable" : reason, now);
}

std::vector<LiveTenderRecord> read_and_cache_live_tenders(const std::string& org_page,
                                                          const std::filesystem::path& data_root,
                                                          const LiveProgress& progress) {
    LiveTenderRead read = portal_fetch_live_tenders(org_page, progress);
    save_live_tender_cache(read.records, data_root);
    return std::move(read.records);
}

}  // namespace ovn::live
