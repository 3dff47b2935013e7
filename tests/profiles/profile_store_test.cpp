/*
 * Checks the JSON file that holds the bidder profiles, using real files: how a record gets its
 * key, what is written, and what happens to old data when reading or writing fails.
 * save_bidder_profile returns the key and the path of any unreadable store it moved aside, and
 * throws when it can't write. save_current_profile also reads the record back to verify it and
 * reports through a SaveOutcome, which save_outcome_notice turns into text for the user. A
 * successful save is followed by a local backup and, if a folder is configured and present, by the
 * permanent one.
 */
#include "app/profiles/profile_store.h"

#include <cmath>
#include <limits>

#include "app/profiles/profile_json.h"
#include "tests/profiles/store_fixture.h"

namespace ovn::profiles {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::StoreTest;

// PAN comes before GSTIN, and GSTIN before the names; all are upper-cased. In names each run of
// other characters becomes one underscore, so "M/s. Sharma & Sons" gives M_S_SHARMA_SONS. A
// proprietor only adds to a firm name, and alone gives no key.
TEST(ProfileKey, FirstRuleThatApplies) {
    struct Case {
        Json record;
        const char* key;
    };
    const Case cases[] = {
        {{{"pan", " abcde1234f "}, {"gstin", "23ABCDE1234F1Z5"}, {"firm_name", "X"}},
         "PAN:ABCDE1234F"},
        {{{"pan", ""}, {"gstin", "23abcde1234f1z5"}, {"firm_name", "X"}}, "GST:23ABCDE1234F1Z5"},
        {{{"firm_name", "M/s. Sharma & Sons"}, {"proprietor_name", "Anil  K. Sharma"}},
         "NAME:M_S_SHARMA_SONS_ANIL_K_SHARMA"},
        {{{"firm_name", "Sharma Traders"}}, "NAME:SHARMA_TRADERS"},
        {{{"proprietor_name", "Anil Sharma"}}, ""},
        {Json::object(), ""},
        // Names with no A-Z or 0-9 keep their own letters instead of a bare "NAME:"
        {{{"firm_name", "राम ट्रेडर्स"}}, "NAME:राम_ट्रेडर्स"},
        {{{"firm_name", "श्याम ट्रेडर्स"}, {"proprietor_name", "श्याम"}}, "NAME:श्याम_ट्रेडर्स_श्याम"},
        {{{"firm_name", "***"}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profile_key(c.record), c.key) << c.record.dump();
    // Typing the PAN in another letter case must not create a second profile for the same bidder.
    EXPECT_EQ(profile_key({{"pan", "abcde1234f"}}), profile_key({{"pan", "ABCDE1234F"}}));
}

// A copy's key ends in # and digits. The mark without digits, or with a letter after them, doesn't
// count.
TEST(ProfileKey, RestoredCopyKeys) {
    EXPECT_TRUE(is_restored_copy_key("PAN:X#2"));
    EXPECT_TRUE(is_restored_copy_key("PAN:X#12"));
    EXPECT_FALSE(is_restored_copy_key("PAN:X#"));
    EXPECT_FALSE(is_restored_copy_key("PAN:X#2a"));
    EXPECT_FALSE(is_restored_copy_key("PAN:X"));

    ProfileDb db;
    db.put("PAN:ABCDE1234F#2", Json::object());
    const Json firm = {{"pan", "ABCDE1234F"}};
    // The given slot is used again only if it is a stored copy of the record's own key. #3 is not
    // stored and the last one belongs to another PAN, so both fall back to the plain key.
    EXPECT_EQ(profile_storage_key(firm, "PAN:ABCDE1234F#2", db), "PAN:ABCDE1234F#2");
    EXPECT_EQ(profile_storage_key(firm, "PAN:ABCDE1234F#3", db), "PAN:ABCDE1234F");
    EXPECT_EQ(profile_storage_key(firm, "PAN:OTHER1234X", db), "PAN:ABCDE1234F");
}

TEST_F(StoreTest, SaveWritesTheStoreFileFormat) {
    auto s = store();
    BidderRecord firm = bidder("राम Traders", "ABCDE1234F", "Ram");
    // These four members must not reach the file. The checks below search the whole text, so a
    // nested value would be found as well.
    firm["passwords"] = "secret";
    firm["portal_passwords"] = {{"mpt", "x"}};
    firm["_signature_path"] = "/tmp/sig.png";
    firm["_signature_asset"] = {{"kind", "png"}};
    const SaveResult r = s.save_bidder_profile(firm);
    EXPECT_EQ(r.key, "PAN:ABCDE1234F");
    EXPECT_TRUE(r.set_aside.empty());

    const std::string text = read(s.db_path());
    // Searching backwards from position 0 can match only at the start of the text, so this is a
    // prefix test. It pins the two-space indent and the first member.
    EXPECT_EQ(
        text.rfind("{\n  \"PAN:ABCDE1234F\": {\n    \"constitution\": \"Proprietorship\",", 0), 0u)
        << text;
    EXPECT_NE(text.find("\"firm_name\": \"राम Traders\""), std::string::npos);  // not escaped
    EXPECT_NE(text.find("\"net_worth\": 1500000.0,"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find("password"), std::string::npos);
    EXPECT_EQ(text.find("_signature"), std::string::npos);
    EXPECT_NE(
        text.find(
            "\"_title\": \"राम Traders | Proprietorship | Signatory: Ram | PAN: ABCDE1234F\""),
        std::string::npos);
    // The stamp depends on the clock, so only its first two digits are tested.
    EXPECT_NE(text.find("\"_saved_at\": \"20"), std::string::npos);
    EXPECT_EQ(text.find("_restored_copy"), std::string::npos);
    // The store is first written under this name, and a successful save must leave nothing there.
    EXPECT_FALSE(fs::exists(s.db_path().string() + ".tmp"));
}

TEST_F(StoreTest, ResaveKeepsPlaceAndReplacesWhole) {
    auto s = store();
    BidderRecord a = bidder("A Traders", "AAAAA1111A");
    a["telephone"] = "0755-123456";
    s.save_bidder_profile(a);
    s.save_bidder_profile(bidder("B Traders", "BBBBB2222B"));
    // The same PAN gives the same key. The record is replaced whole and not merged, so the old
    // telephone number goes, yet it keeps its first place in the file.
    s.save_bidder_profile(bidder("A Traders Renamed", "AAAAA1111A"));  // no telephone now

    ProfileDb db = s.load_profile_db();
    ASSERT_EQ(db.size(), 2u);
    EXPECT_EQ(db.json().begin().key(), "PAN:AAAAA1111A");
    EXPECT_EQ((*db.find("PAN:AAAAA1111A"))["firm_name"], "A Traders Renamed");
    EXPECT_FALSE(db.find("PAN:AAAAA1111A")->contains("telephone"));

    // A changed PAN saves a new profile beside the old one.
    s.save_bidder_profile(bidder("A Traders Renamed", "AAAAA9999A"), "PAN:AAAAA1111A");
    EXPECT_EQ(s.load_profile_db().size(), 3u);
}

TEST_F(StoreTest, RecordWithoutKeyWritesNothing) {
    auto s = store();
    Json firm = {{"proprietor_name", "Only A Person"}};
    // A record without a key gives an empty key and no exception, so callers must check the
    // result.
    EXPECT_EQ(s.save_bidder_profile(firm).key, "");
    EXPECT_FALSE(fs::exists(s.db_path()));
    const SaveOutcome o = s.save_current_profile(firm, "");
    EXPECT_EQ(o.status, SaveOutcome::Status::NoKey);
    EXPECT_EQ(save_outcome_notice(o).text,
              "Enter at least Bidder/Entity Name or PAN before saving bidder profile.");
    EXPECT_FALSE(fs::exists(s.db_path()));
}

TEST_F(StoreTest, DevanagariNamesWithoutPanKeepApart) {
    auto s = store();
    s.save_bidder_profile({{"constitution", "Proprietorship"}, {"firm_name", "राम ट्रेडर्स"}});
    s.save_bidder_profile({{"constitution", "Proprietorship"}, {"firm_name", "श्याम ट्रेडर्स"}});
    // If the Devanagari letters were dropped, both keys would be a bare "NAME:" and the second
    // save would replace the first profile.
    EXPECT_EQ(s.load_profile_db().size(), 2u);
}

TEST_F(StoreTest, RestoredCopyKeepsItsSlotAndMark) {
    auto s = store();
    ProfileDb db;
    // Both records hold the same PAN, so the record alone can't tell which of them is being
    // edited.
    db.put("PAN:ABCDE1234F", Json{{"firm_name", "Original"}, {"pan", "ABCDE1234F"}});
    db.put("PAN:ABCDE1234F#2", Json{{"firm_name", "Copy"}, {"pan", "ABCDE1234F"}});
    ASSERT_TRUE(s.save_profile_db(db));

    // The passed key leads the save to the copy. Without it the plain key would be used and the
    // original overwritten.
    const SaveResult r =
        s.save_bidder_profile(bidder("Copy Edited", "ABCDE1234F"), "PAN:ABCDE1234F#2");
    EXPECT_EQ(r.key, "PAN:ABCDE1234F#2");
    const ProfileDb after = s.load_profile_db();
    const Json copy = *after.find("PAN:ABCDE1234F#2");
    // The save itself has to put the mark, the storage key and the title tag into the record it
    // stores.
    EXPECT_EQ(copy["_restored_copy"], true);
    EXPECT_EQ(copy["_storage_key"], "PAN:ABCDE1234F#2");
    EXPECT_EQ(copy["_title"], "Copy Edited | Proprietorship | PAN: ABCDE1234F (Restored Copy)");
    EXPECT_EQ((*s.load_profile_db().find("PAN:ABCDE1234F"))["firm_name"], "Original");

    // Saved again: the tag is not doubled.
    s.save_bidder_profile(bidder("Copy Edited", "ABCDE1234F"), "PAN:ABCDE1234F#2");
    EXPECT_EQ((*s.load_profile_db().find("PAN:ABCDE1234F#2"))["_title"],
              "Copy Edited | Proprietorship | PAN: ABCDE1234F (Restored Copy)");

    // A plain key whose stored record carries the mark stays a copy.
    db = s.load_profile_db();
    // This key has no # number, so only the stored record can tell the save that it is a copy.
    db.put("PAN:ZZZZZ0000Z", Json{{"_restored_copy", true}});
    ASSERT_TRUE(s.save_profile_db(db));
    s.save_bidder_profile(bidder("Z", "ZZZZZ0000Z"));
    EXPECT_EQ((*s.load_profile_db().find("PAN:ZZZZZ0000Z"))["_restored_copy"], true);
}

// A store that exists but can't be read is moved aside, never overwritten.
TEST_F(StoreTest, UnreadableStoreIsKeptAsideBeforeTheNextSave) {
    // Valid JSON that is not an object is refused just like broken JSON. A file of no bytes counts
    // as unreadable too, unlike a store that doesn't exist yet, where a save sets nothing aside.
    const std::string bad_stores[] = {
        "{\"PAN:AAAAA1111A\": {\"firm_name\": \"A\"",  // truncated
        "not json at all",
        "[1, 2, 3]",  // not an object
        "\"text\"",
        std::string("{\"a\": \"\xff\xfe\"}"),             // invalid UTF-8
        std::string(1000, '[') + std::string(1000, ']'),  // nesting beyond reason
        "",
    };
    int n = 0;
    for (const auto& bad : bad_stores) {
        // A failure shows the index and not the text, which may be invalid UTF-8 or 2000
        // characters long.
        SCOPED_TRACE(n++);
        // Removes what the last round left, so that the store and the file set aside both belong
        // to this one.
        fs::remove_all(data_);
        auto s = store();
        write(s.db_path(), bad);
        // Loading doesn't throw and gives an empty database, so store_is_unreadable is needed to
        // tell lost data from no data.
        EXPECT_TRUE(s.load_profile_db().empty());
        EXPECT_TRUE(s.store_is_unreadable());

        const SaveOutcome o = s.save_current_profile(bidder("B Traders", "BBBBB2222B"), "");
        ASSERT_EQ(o.status, SaveOutcome::Status::Saved);
        ASSERT_FALSE(o.set_aside.empty());
        EXPECT_EQ(read(o.set_aside), bad);  // the old bytes, untouched
        EXPECT_EQ(o.set_aside.parent_path(), data_);
        // The new store starts from nothing, so it holds just the bidder saved now.
        EXPECT_EQ(s.load_profile_db().size(), 1u);
        const Notice notice = save_outcome_notice(o);
        // The save succeeded, but the user has to learn where the old file went, so this is a
        // warning and includes the path.
        EXPECT_EQ(notice.kind, Notice::Kind::Warning);
        EXPECT_NE(notice.text.find(o.set_aside.string()), std::string::npos);

        // The next save finds a good store and moves nothing.
        EXPECT_TRUE(s.save_bidder_profile(bidder("C", "CCCCC3333C")).set_aside.empty());
    }
}

TEST_F(StoreTest, FailedWriteLeavesTheStoreAndReports) {
    auto s = store();
    s.save_bidder_profile(bidder("A", "AAAAA1111A"));
    const std::string before = read(s.db_path());
    // Counts the entries in the local backup folder; a default-built directory_iterator marks the
    // end.
    auto local_backups = [&] {
        return std::distance(fs::directory_iterator(s.auto_backup_dir()), fs::directory_iterator());
    };
    const auto backups_before = local_backups();
    // Backup names go by the second. Without this step an unwanted backup could take the name of
    // the existing one and the count would not show it.
    tick();
    // The ".tmp" name taken by a folder makes the write fail.
    fs::create_directories(s.db_path().string() + ".tmp");
    // The inner handler checks the message and throws again, so that the outer macro can check the
    // type.
    EXPECT_THROW(
        {
            try {
                s.save_bidder_profile(bidder("B", "BBBBB2222B"));
            } catch (const ProfileStoreError& e) {
                // data() carries no length, so this works only while the constant is a view of a
                // whole string literal.
                EXPECT_STREQ(e.what(), MSG_DB_WRITE_FAILED.data());
                throw;
            }
        },
        ProfileStoreError);
    // The new text goes to the temporary file first, so a failure there leaves the store as it
    // was.
    EXPECT_EQ(read(s.db_path()), before);
    EXPECT_EQ(local_backups(), backups_before);  // no backup of a store that wasn't written
    // The folder still blocks the write. This call reports the same error as a status and a notice
    // and does not throw.
    const SaveOutcome o = s.save_current_profile(bidder("B", "BBBBB2222B"), "");
    EXPECT_EQ(o.status, SaveOutcome::Status::Failed);
    EXPECT_EQ(save_outcome_notice(o).text,
              std::string("Bidder profile could not be saved:\n") + MSG_DB_WRITE_FAILED.data());
}

TEST_F(StoreTest, VerificationReportsValuesTheFileCannotHold) {
    auto s = store();
    BidderRecord firm = bidder("A", "AAAAA1111A");
    firm["net_worth"] = std::numeric_limits<double>::quiet_NaN();  // written as null
    firm["address"] = std::string("bad \xff byte");                // written with U+FFFD
    const SaveOutcome o = s.save_current_profile(firm, "");
    // The write itself succeeds. Reading the record back shows null where the NaN was and a
    // replacement character where the bad byte was, and each differing member is reported.
    EXPECT_EQ(o.status, SaveOutcome::Status::VerifyFailed);
    EXPECT_EQ(o.mismatched_keys, (std::vector<std::string>{"net_worth", "address"}));
    EXPECT_EQ(save_outcome_notice(o).text,
              "Profile save verification failed for: net_worth, address.\nThe old profile has "
              "not been reported as successfully updated.");

    // The failed check leaves nothing behind that stops the next save under the same key.
    const SaveOutcome ok = s.save_current_profile(bidder("A", "AAAAA1111A"), "");
    EXPECT_EQ(ok.status, SaveOutcome::Status::Saved);
    EXPECT_EQ(ok.permanent_backup, SaveOutcome::PermanentBackup::NotConfigured);
    EXPECT_EQ(save_outcome_notice(ok).text,
              "Bidder profile saved and reloaded successfully. All profile fields including "
              "Entity Registration No./Date were verified. Saved Profile list is A-Z.");
}

TEST_F(StoreTest, PermanentBackupFollowsTheConfiguredFolder) {
    auto s = store();
    const fs::path drive = root_ / "PenDrive" / "Backups";
    EXPECT_TRUE(s.configured_backup_dir().empty());
    EXPECT_FALSE(s.auto_backup_profiles());

    s.save_bidder_profile(bidder("A", "AAAAA1111A"));
    // Besides writing the backup, this call records the folder in the config file, and later saves
    // take it from there.
    const fs::path file = s.backup_all_profiles(drive);
    EXPECT_EQ(file, drive / PERMANENT_BACKUP_NAME);
    EXPECT_EQ(s.configured_backup_dir(), drive);
    EXPECT_EQ(read(s.config_path()), "{\n  \"directory\": \"" + drive.string() + "\"\n}");

    auto backup = parse_json_document(read(file));
    ASSERT_TRUE(backup);
    // Collected in file order, so the comparison covers the order of the members as well as their
    // names.
    std::vector<std::string> members;
    for (const auto& [k, v] : backup->items())
        members.push_back(k);
    EXPECT_EQ(members, (std::vector<std::string>{"format", "version", "exported_at", "profiles"}));
    EXPECT_EQ((*backup)["format"], "OVN_BIDDER_PROFILES");
    EXPECT_EQ((*backup)["version"], 1);
    EXPECT_TRUE((*backup)["profiles"].contains("PAN:AAAAA1111A"));

    // Every save refreshes it; the command says so.
    const SaveOutcome o = s.save_current_profile(bidder("B", "BBBBB2222B"), "");
    EXPECT_EQ(o.permanent_backup, SaveOutcome::PermanentBackup::Updated);
    EXPECT_TRUE((*parse_json_document(read(file)))["profiles"].contains("PAN:BBBBB2222B"));
    EXPECT_NE(save_outcome_notice(o).text.find("\nPermanent backup was also updated."),
              std::string::npos);

    // The drive is unplugged: saves go on, the backup pauses silently.
    fs::remove_all(root_ / "PenDrive");
    // The config file still names the folder, but a folder that is missing counts as not
    // configured. This is why the backup can resume later without being set up again.
    EXPECT_TRUE(s.configured_backup_dir().empty());
    EXPECT_FALSE(s.auto_backup_profiles());
    const SaveOutcome away = s.save_current_profile(bidder("C", "CCCCC3333C"), "");
    EXPECT_EQ(away.status, SaveOutcome::Status::Saved);
    EXPECT_EQ(away.permanent_backup, SaveOutcome::PermanentBackup::NotConfigured);
    EXPECT_FALSE(fs::exists(drive));  // nothing re-created where the drive was

    // Back again: the next save writes it.
    fs::create_directories(drive);
    s.save_bidder_profile(bidder("D", "DDDDD4444D"));
    // These are A to D. C was saved while the drive was away and is included because a backup
    // holds the whole store, not just the latest record.
    EXPECT_EQ((*parse_json_document(read(file)))["profiles"].size(), 4u);

    // A backup that can't be written is a warning on the save, not a failure.
    fs::remove(file);
    // A folder under the backup's name blocks the write while the backup folder itself exists, so
    // this is a failure and not the pause seen above.
    fs::create_directories(file);
    const SaveOutcome failed = s.save_current_profile(bidder("E", "EEEEE5555E"), "");
    EXPECT_EQ(failed.status, SaveOutcome::Status::Saved);
    EXPECT_EQ(failed.permanent_backup, SaveOutcome::PermanentBackup::Failed);
    EXPECT_NE(save_outcome_notice(failed).text.find("WARNING: Local save is OK"),
              std::string::npos);
}

TEST_F(StoreTest, BadConfigMeansNoPermanentBackup) {
    auto s = store();
    for (const char* config : {"", "{", "[]", "{\"directory\": 5}", "{\"directory\": \"\"}",
                               "{\"directory\": \"/no/such/folder/anywhere\"}"}) {
        // The texts fail at different steps: broken JSON, no object, a directory that is not a
        // string, an empty one, and a folder that doesn't exist. Each must give an empty path and
        // no exception.
        write(s.config_path(), config);
        EXPECT_TRUE(s.configured_backup_dir().empty()) << config;
        EXPECT_FALSE(s.auto_backup_profiles()) << config;
    }
}

TEST_F(StoreTest, BackupAllRefusesOverAnUnreadableStore) {
    auto s = store();
    const fs::path drive = root_ / "Drive";
    s.save_bidder_profile(bidder("A", "AAAAA1111A"));
    s.backup_all_profiles(drive);
    const std::string good = read(drive / PERMANENT_BACKUP_NAME);
    write(s.db_path(), "{ broken");
    // An unreadable store loads as empty. Going on would replace the good backup with one that
    // holds no profiles, so the call must throw before it touches the file.
    EXPECT_THROW(s.backup_all_profiles(drive), ProfileStoreError);
    EXPECT_EQ(read(drive / PERMANENT_BACKUP_NAME), good);
}

TEST_F(StoreTest, LocalBackupsKeepTheNewestFifteen) {
    auto s = store();
    const fs::path dir = s.auto_backup_dir();
    // Neither file belongs to the numbered series, although one has its extension. Both must
    // outlive the pruning, and they don't count towards the fifteen.
    write(dir / "notes.txt", "mine");
    write(dir / "OVN_Bidder_Profiles.ovnbackup", "other");
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) {
        // The name is worked out before the save and has to match the one the save makes, so the
        // clock may move only at tick().
        names.push_back(std::string(AUTO_BACKUP_PREFIX) + s.timestamp_compact() + ".ovnbackup");
        s.save_bidder_profile(bidder("A", "AAAAA1111A"));
        tick();
    }
    std::vector<std::string> present;
    for (const auto& e : fs::directory_iterator(dir))
        present.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(present.begin(), present.end());
    // Sixteen saves leave fifteen backups, so the first and oldest name is missing.
    std::vector<std::string> expected(names.begin() + 1, names.end());
    expected.push_back("OVN_Bidder_Profiles.ovnbackup");
    expected.push_back("notes.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(present, expected);
    EXPECT_EQ(read(dir / "notes.txt"), "mine");

    // Two in the same second share a name.
    EXPECT_TRUE(s.auto_backup_local());
    EXPECT_TRUE(s.auto_backup_local());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 17);

    // A data folder that can't hold the series gives false, silently.
    fs::remove_all(dir);
    write(dir, "a file where the folder should be");
    EXPECT_FALSE(s.auto_backup_local());
}

// Nothing here measures time; a cost that grew with the square of the number of records would show
// only as a slow run. What is checked is that all records survive and a new key goes to the end.
TEST_F(StoreTest, LargeStoreStaysLinear) {
    auto s = store();
    ProfileDb db;
    for (int i = 0; i < 2000; ++i)
        db.put("PAN:K" + std::to_string(i), Json{{"firm_name", "Firm " + std::to_string(i)}});
    ASSERT_TRUE(s.save_profile_db(db));
    s.save_bidder_profile(bidder("New", "NNNNN0000N"));
    const ProfileDb back = s.load_profile_db();
    EXPECT_EQ(back.size(), 2001u);
    EXPECT_EQ(back.json().begin().key(), "PAN:K0");
    EXPECT_EQ((--back.json().end()).key(), "PAN:NNNNN0000N");
}

TEST(ProfileJson, RepeatedMembersAndDepth) {
    auto doc = parse_json_document(R"({"a": 1, "b": 2, "a": 3})");
    ASSERT_TRUE(doc);
    // The last value wins, but the member stays where it first stood, so "a" is 3 and still comes
    // before "b".
    EXPECT_EQ(doc->dump(), R"({"a":3,"b":2})");
    // The limit itself is allowed: MAX_JSON_DEPTH nested arrays are read, and one more is refused.
    EXPECT_FALSE(parse_json_document(std::string(MAX_JSON_DEPTH + 1, '[') +
                                     std::string(MAX_JSON_DEPTH + 1, ']')));
    EXPECT_TRUE(
        parse_json_document(std::string(MAX_JSON_DEPTH, '[') + std::string(MAX_JSON_DEPTH, ']')));
    // The document must use up the whole text, so anything after the closing brace makes it
    // invalid.
    EXPECT_FALSE(parse_json_document("{\"a\": 1} trailing"));
    // Letters outside ASCII are written as they are, and no line break follows the last brace.
    EXPECT_EQ(dump_json(Json{{"k", "ü"}}), "{\n  \"k\": \"ü\"\n}");
}

}  // namespace
}  // namespace ovn::profiles
