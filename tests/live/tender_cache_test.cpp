/*
 * Writes, reloads and damages the tender cache file in a temporary folder, looking at the text on
 * disk as well as at the records that come back. Tests either save records through the cache code
 * or plant raw text with the fixture, then load. Loading repairs references and some names, and
 * answers a damaged file with an empty record list instead of an exception. Saving leaves the
 * previous file alone when there is nothing to write or the write fails.
 */
#include "app/live/tender_cache.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/common/atomic_file.h"

namespace ovn::live {
namespace {

namespace fs = std::filesystem;

// The folder name joins the process id and the test name, so test runs side by side do not meet in
// one cache. SetUp removes leftovers but does not create the folder, which lets tests start from a
// missing one.
class TenderCache : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("ovn_live_cache_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write_cache(const std::string& content) {
        fs::create_directories(dir_);
        // Binary mode keeps planted bytes as they are, and the temporary stream closes at the end
        // of the statement, so the file is complete before a load.
        std::ofstream(live_tender_cache_file(dir_), std::ios::binary) << content;
    }
    fs::path dir_;
};

// The title names Khilchipur whatever lsk says. A record called BIAORA thus survives a reload
// thanks to version 2; with version 0 its name would be read again from the title.
LiveTenderRecord sample(const char* lsk, int parser_version) {
    LiveTenderRecord r;
    r.district = "RAJGARH";
    r.lsk = lsk;
    r.ref_no = "DEGS/RJG/LSK/2025/118";
    r.tender_id = "2025_DCRAJ_482311_1";
    r.publish_date = "12-Dec-2025 10:30 AM";
    r.closing_date = "05-Jan-2026 05:00 PM";
    r.opening_date = "";
    r.title = "Lok Sewa Kendra Khilchipur, District Rajgarh (R\u00E9gie)";
    r.detail_url = "https://h/nicgep/app?tid=1";
    r.source_url = "https://h/nicgep/list";
    r.organisation = "District Collectorate";
    r.parser_version = parser_version;
    return r;
}

TEST_F(TenderCache, SavesAndLoadsTheRecords) {
    const std::vector<LiveTenderRecord> records = {sample("KHILCHIPUR", 0), sample("BIAORA", 2)};
    save_live_tender_cache(records, dir_ / "new" / "folder");
    const fs::path file = live_tender_cache_file(dir_ / "new" / "folder");
    const std::string text = read_whole_file(file);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex(
            R"(^\{\n  "saved_at": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d",\n  "records": \[\n    \{\n      "district": "RAJGARH",)")))
        << text;
    EXPECT_NE(text.find("R\u00E9gie"), std::string::npos);  // written as itself
    EXPECT_NE(text.find("\"parser_version\": 2"), std::string::npos);
    // Version 0 is left out of the file, and a missing value loads as 0, which the comparison of
    // whole records below relies on.
    EXPECT_EQ(text.find("\"parser_version\": 0"), std::string::npos);

    const LiveTenderCache cache = load_live_tender_cache(dir_ / "new" / "folder");
    EXPECT_EQ(cache.records, records);
    EXPECT_EQ(cache.saved_at.size(), 19u);
}

TEST_F(TenderCache, LoadingCleansReferencesAndRereadsUncompletedNames) {
    write_cache(R"({"saved_at": "2026-01-02T10:11:12", "records": [
        {"tender_id": "2025_X_1_1", "ref_no": "[NIT/7/2025][2025_X_1_1]", "district": "BHOPAL",
         "lsk": "VERIFY", "title": "LSK at Bhopal District Bhopal"},
        {"tender_id": "2025_X_2_1", "ref_no": "[2025_X_2_1]", "district": "BHOPAL",
         "lsk": "HUZUR", "title": "LSK at Bhopal District Bhopal", "parser_version": 2},
        {"tender_id": 5, "ref_no": null, "title": "Lok Seva Kendra Kurwai", "lsk": "OLD",
         "parser_version": "2"}
    ]})");
    const LiveTenderCache cache = load_live_tender_cache(dir_);
    ASSERT_EQ(cache.records.size(), 3u);
    EXPECT_EQ(cache.saved_at, "2026-01-02T10:11:12");
    EXPECT_EQ(cache.records[0].ref_no, "NIT/7/2025");
    EXPECT_EQ(cache.records[0].lsk, "BHOPAL");  // from the title alone, no district test
    // The reference held nothing but the tender id in brackets; with that removed nothing is left,
    // and VERIFY takes its place.
    EXPECT_EQ(cache.records[1].ref_no, "VERIFY");
    EXPECT_EQ(cache.records[1].lsk, "HUZUR");  // completed from its detail page: kept
    EXPECT_EQ(cache.records[2].tender_id, "5");
    EXPECT_EQ(cache.records[2].ref_no, "VERIFY");
    // The version in this record is the text "2", not the number, so it does not protect the name
    // OLD.
    EXPECT_EQ(cache.records[2].lsk, "KURWAI");
    EXPECT_EQ(cache.records[2].district, "");
}

TEST_F(TenderCache, DamagedOrForeignFilesGiveNothing) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"truncated", R"({"saved_at": "2026-01-02T10:11:12", "records": [{"lsk": )"},
        {"a list", R"([{"lsk": "X"}])"},
        {"records not a list", R"({"saved_at": "x", "records": 5})"},
        {"record not an object", R"({"saved_at": "x", "records": [{"lsk": "A"}, 1]})"},
        {"binary", std::string("\x00\xFF\xFE{\x01", 5)},
        {"invalid UTF-8", "{\"saved_at\": \"\xFF\", \"records\": []}"},
    };
    for (const auto& [name, content] : cases) {
        write_cache(content);
        const LiveTenderCache cache = load_live_tender_cache(dir_);
        EXPECT_TRUE(cache.records.empty()) << name;
        // The saved_at value survives where just the records value has the wrong type. One bad
        // entry in the list, by contrast, discards both the date and the good record before it.
        EXPECT_EQ(cache.saved_at, name == "records not a list" ? "x" : "") << name;
    }
    fs::remove_all(dir_);
    EXPECT_TRUE(load_live_tender_cache(dir_).records.empty());
}

// A cache nested far deeper than any record (a hostile or damaged file):
// absent, and reading it costs no more than its size.
TEST_F(TenderCache, DeeplyNestedFilesGiveNothingAndNeverCrash) {
    const std::string deep(200000, '[');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nested title", R"({"saved_at": "x", "records": [{"title": )" + deep + std::string(200000, ']') + "}]}"},
        {"nested records", R"({"saved_at": "x", "records": )" + deep + std::string(200000, ']') + "}"},
        {"unclosed nesting", R"({"records": [{"lsk": {"a": )" + deep},
    };
    for (const auto& [name, content] : cases) {
        write_cache(content);
        const LiveTenderCache cache = load_live_tender_cache(dir_);
        EXPECT_TRUE(cache.records.empty()) << name;
        // Unlike a records value of the wrong type, nesting this deep rejects the whole file, so
        // the x given as saved_at in the first two cases is lost as well.
        EXPECT_EQ(cache.saved_at, "") << name;
    }
    // A value that is an object or a list is no text.
    write_cache(R"({"saved_at": "x", "records": [{"lsk": "A", "title": {"b": [1, 2]}}]})");
    const LiveTenderCache cache = load_live_tender_cache(dir_);
    ASSERT_EQ(cache.records.size(), 1u);
    EXPECT_EQ(cache.records[0].title, "");
}

TEST_F(TenderCache, FailedOrEmptySaveKeepsThePreviousCache) {
    save_live_tender_cache({sample("KHILCHIPUR", 0)}, dir_);
    const std::string good = read_whole_file(live_tender_cache_file(dir_));
    save_live_tender_cache({}, dir_);
    EXPECT_EQ(read_whole_file(live_tender_cache_file(dir_)), good);
    // A data folder that is a file: the write fails silently.
    EXPECT_NO_THROW(save_live_tender_cache({sample("X", 0)}, live_tender_cache_file(dir_)));
    EXPECT_EQ(read_whole_file(live_tender_cache_file(dir_)), good);
    // The cache name taken by a folder: the rename fails, nothing else changes.
    const fs::path blocked = dir_ / "blocked";
    // A folder that is not empty cannot be replaced by renaming a file over it, so this save is
    // bound to fail at that step.
    fs::create_directories(live_tender_cache_file(blocked) / "inside");
    EXPECT_NO_THROW(save_live_tender_cache({sample("X", 0)}, blocked));
    EXPECT_TRUE(fs::is_directory(live_tender_cache_file(blocked)));
}

}  // namespace
}  // namespace ovn::live
