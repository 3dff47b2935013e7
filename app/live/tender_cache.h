#pragma once

// The tender cache: the last successful list of live tender records on disk.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/live/portal_record.h"

namespace ovn::live {

inline constexpr const char* LIVE_TENDER_CACHE_NAME = "live_lsk_tenders_cache.json";

// `data_root` / "live_lsk_tenders_cache.json".
std::filesystem::path live_tender_cache_file(const std::filesystem::path& data_root);

// The records as a JSON array, 2-space indented UTF-8.
std::string live_tender_records_json(const std::vector<LiveTenderRecord>& records);

// Writes the cache through a ".tmp" file and one rename, creating the folder.
// Never throws: a failure (or an empty list) leaves the previous file.
void save_live_tender_cache(const std::vector<LiveTenderRecord>& records,
                             const std::filesystem::path& data_root);

struct LiveTenderCache {
    std::vector<LiveTenderRecord> records;
    std::string saved_at;  // YYYY-MM-DDTHH:MM:SS, or empty
};

// Reads the cache, cleaning each reference and re-reading the LSK name of
// records not completed from a detail page. A missing, damaged or foreign
// file gives no records and empty text. Never throws.
LiveTenderCache load_live_tender_cache(const std::filesystem::path& data_root);

}  // namespace ovn::live
