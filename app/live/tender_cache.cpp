/*
 * Keeps the last non-empty list of live tenders in a JSON file under the data folder, and also
 * gives records as JSON text. Saving builds the whole document in memory and hands it to an atomic
 * write. Loading checks size and nesting before it parses, then runs the stored references and
 * some LSK names through the reading rules again. Trouble with the file is not reported: a failed
 * write keeps the old cache and a failed load gives an empty one.
 */
#include "app/live/tender_cache.h"

#include <ctime>
#include <string_view>
#include <utility>

#include "app/common/atomic_file.h"
#include "app/live/portal_record_p.h"

namespace ovn::live {
namespace {

using Json = nlohmann::ordered_json;
using Field = std::string LiveTenderRecord::*;

// Drives both writing and reading, so a new text field needs just one row here. The order of the
// rows is the order of the keys in the file.
constexpr std::pair<const char*, Field> TEXT_FIELDS[] = {
    {"district", &LiveTenderRecord::district},
    {"lsk", &LiveTenderRecord::lsk},
    {"ref_no", &LiveTenderRecord::ref_no},
    {"tender_id", &LiveTenderRecord::tender_id},
    {"publish_date", &LiveTenderRecord::publish_date},
    {"closing_date", &LiveTenderRecord::closing_date},
    {"opening_date", &LiveTenderRecord::opening_date},
    {"title", &LiveTenderRecord::title},
    {"detail_url", &LiveTenderRecord::detail_url},
    {"source_url", &LiveTenderRecord::source_url},
    {"organisation", &LiveTenderRecord::organisation},
};

// A record is three levels deep; a file nested far deeper is not a cache
// this program wrote, and reading or writing such nesting recursively
// would exhaust the stack.
constexpr int MAX_CACHE_NESTING = 32;
// 64 MiB, or 67,108,864 bytes.
constexpr std::uintmax_t MAX_CACHE_BYTES = 64u << 20;

// Counts open brackets without parsing, so it needs no recursion itself. Brackets inside strings
// do not count, and a backslash skips the next character so that an escaped quote does not end the
// string. With a limit of 32 the 33rd open level fails; whether the text is valid JSON is left to
// the parser.
bool nesting_within(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Numbers and booleans keep their JSON spelling, so 12 becomes "12"; null, arrays and objects
// become empty text.
std::string text_of(const Json& v) {
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_null() || v.is_structured())
        return {};
    return v.dump();
}

std::string local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The _r form fills our own struct rather than a shared static one, so other threads cannot
    // change it midway.
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

}  // namespace

std::filesystem::path live_tender_cache_file(const std::filesystem::path& data_root) {
    return data_root / LIVE_TENDER_CACHE_NAME;
}

namespace {

// A record as a JSON object with the keys in their fixed order.
Json live_record_to_json(const LiveTenderRecord& record) {
    Json j = Json::object();
    for (const auto& [key, field] : TEXT_FIELDS)
        j[key] = record.*field;
    // Left out when 0, which reads back as 0 because the field defaults to it.
    if (record.parser_version != 0)
        j["parser_version"] = record.parser_version;
    return j;
}

}  // namespace

namespace {

// A record from a JSON object; missing keys are empty, numbers kept as text.
// Nothing when `value` is not an object.
std::optional<LiveTenderRecord> live_record_from_json(const Json& value) {
    if (!value.is_object())
        return std::nullopt;
    LiveTenderRecord r;
    for (const auto& [key, field] : TEXT_FIELDS) {
        if (auto it = value.find(key); it != value.end())
            r.*field = text_of(*it);
    }
    if (auto it = value.find("parser_version"); it != value.end() && it->is_number()) {
        // Compared as a double so that 2 and 2.0 both count; other numbers become 0.
        r.parser_version = it->get<double>() == 2.0 ? 2 : 0;
    }
    return r;
}

}  // namespace

std::string live_tender_records_json(const std::vector<LiveTenderRecord>& records) {
    Json list = Json::array();
    for (const auto& r : records)
        list.push_back(live_record_to_json(r));
    // With `replace`, bytes that are not valid UTF-8 turn into replacement characters; the default
    // handler would throw on them.
    return list.dump(2, ' ', false, Json::error_handler_t::replace);
}

namespace {

// The cache document: "saved_at" then "records", 2-space indented UTF-8.
std::string live_tender_cache_document(const std::vector<LiveTenderRecord>& records,
                                       const std::string& saved_at) {
    Json doc = Json::object();
    doc["saved_at"] = saved_at;
    doc["records"] = Json::array();
    for (const auto& r : records)
        doc["records"].push_back(live_record_to_json(r));
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

void save_live_tender_cache(const std::vector<LiveTenderRecord>& records,
                             const std::filesystem::path& data_root) {
    // An empty list never replaces the last good one.
    if (records.empty())
        return;
    try {
        // The folder has to exist before the file can be written into it.
        std::filesystem::create_directories(data_root);
        write_file_atomically(live_tender_cache_file(data_root),
                              live_tender_cache_document(records, local_now()), ".tmp");
    } catch (const std::system_error&) {
        // Background write: the previous cache stays.
    }
}

LiveTenderCache load_live_tender_cache(const std::filesystem::path& data_root) {
    try {
        const std::filesystem::path file = live_tender_cache_file(data_root);
        std::error_code ec;
        // On failure file_size sets `ec` and returns the largest value, so the size test alone
        // would be true for a missing file. Checking `ec` as well leaves that case to the read
        // below.
        if (std::filesystem::file_size(file, ec) > MAX_CACHE_BYTES && !ec)
            return {};
        const auto content = try_read_whole_file(file);
        if (!content || !nesting_within(*content, MAX_CACHE_NESTING))
            return {};
        const Json doc = Json::parse(*content);
        LiveTenderCache cache;
        if (!doc.is_object())
            return {};
        if (auto it = doc.find("records"); it != doc.end() && it->is_array()) {
            for (const Json& item : *it) {
                // One entry that is not an object discards the whole cache, not just that entry.
                auto r = live_record_from_json(item);
                if (!r)
                    return {};
                // Cleaning can empty a reference, so the test for VERIFY has to follow it.
                r->ref_no = portal_clean_ref(r->ref_no, r->tender_id);
                if (r->ref_no.empty())
                    r->ref_no = std::string(VERIFY);
                // Names from a completed record may come from its detail page and could not be
                // rebuilt from the title, so only the others are worked out again.
                if (r->parser_version != 2)
                    r->lsk = portal_extract_lsk(r->title);
                cache.records.push_back(std::move(*r));
            }
        }
        if (auto it = doc.find("saved_at"); it != doc.end() && it->is_string()) {
            cache.saved_at = it->get<std::string>();
        }
        return cache;
    } catch (const std::exception&) {
        // Whatever the file holds, start-up goes on without it.
        return {};
    }
}

}  // namespace ovn::live
