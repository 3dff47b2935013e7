/*
 * Restores backup files and plain copies of the store into a store that already holds three
 * records, then checks counts, record order, texts and the files left behind. A test writes its
 * input under root_, runs it through read_restore_file and apply_restore, or through
 * restore_profiles with a callback that picks the policy, and loads the store again from disk, so
 * what is compared is what was saved. Tests of a refused or cancelled restore compare the whole
 * text of the store file before and after.
 */
#include <vector>

#include "app/profiles/profile_json.h"
#include "app/profiles/profile_store.h"
#include "tests/profiles/store_fixture.h"

namespace ovn::profiles {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::StoreTest;

class RestoreTest : public StoreTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because it makes the root_ and data_ paths that
        // store() works on.
        StoreTest::SetUp();
        ProfileDb db;
        db.put("PAN:AAAAA1111A",
               Json{{"firm_name", "A Stored"}, {"_title", "A Stored | Proprietorship"}});
        db.put("PAN:BBBBB2222B", Json{{"firm_name", "B Stored"}});
        // With "#2" already taken, another copy of this record has to move on to "#3".
        db.put("PAN:BBBBB2222B#2", Json{{"firm_name", "B Copy"}});
        // A fatal failure here keeps the test body from running on a store that was not seeded.
        ASSERT_TRUE(store().save_profile_db(db));
    }

    // Wraps the profiles in the export envelope. The path is the same each time, so a later call
    // overwrites the earlier file, which must have been read by then.
    fs::path backup_file(const Json& profiles) {
        Json backup = {{"format", "OVN_BIDDER_PROFILES"},
                       {"version", 1},
                       {"exported_at", "2026-01-01T00:00:00"},
                       {"profiles", profiles}};
        const fs::path p = root_ / "in.ovnbackup";
        write(p, dump_json(backup));
        return p;
    }

    // Two keys clash with the seeded store (A and B "#2"), one is new and carries a password
    // field, and two hold values that are not objects. Those last two appear in no count:
    // ReplaceAll reports 1 added and 2 updated, 3 of the 5 entries.
    static Json incoming() {
        return Json{
            {"PAN:AAAAA1111A", {{"firm_name", "A Incoming"}, {"_title", "A Incoming Title"}}},
            {"PAN:NEWNN0000N", {{"firm_name", "New"}, {"passwords", "x"}}},
            {"PAN:BBBBB2222B#2", {{"firm_name", "B Incoming"}, {"constitution", "Society"}}},
            {"PAN:NOTANOBJECT", "just text"},
            {"PAN:ARRAY", Json::array({1, 2})},
        };
    }

    // The JSON type keeps insertion order, so comparing this list checks where a record stands as
    // well as that it exists.
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        // items() refers to the JSON it is called on, so the database is kept in a local that
        // outlives the loop.
        const ProfileDb db = store().load_profile_db();
        for (const auto& [k, v] : db.json().items())
            out.push_back(k);
        return out;
    }
    // The key must be in the store, since the result of find is dereferenced unchecked. A copy is
    // returned because the loaded database ends with this statement.
    Json stored(const std::string& key) { return *store().load_profile_db().find(key); }
};

TEST_F(RestoreTest, PoliciesAndCounts) {
    struct Case {
        DuplicatePolicy policy;
        int added, updated, skipped;
        std::vector<std::string> keys;
    };
    // Replaced records keep their place and new ones go to the end, so ReplaceAll and SkipAll
    // share this order.
    const std::vector<std::string> base = {"PAN:AAAAA1111A", "PAN:BBBBB2222B", "PAN:BBBBB2222B#2",
                                           "PAN:NEWNN0000N"};
    const Case cases[] = {
        {DuplicatePolicy::ReplaceAll, 1, 2, 0, base},
        {DuplicatePolicy::SkipAll, 1, 0, 2, base},
        {DuplicatePolicy::KeepAll,
         3,
         0,
         0,
         {"PAN:AAAAA1111A", "PAN:BBBBB2222B", "PAN:BBBBB2222B#2", "PAN:AAAAA1111A#2",
          "PAN:NEWNN0000N", "PAN:BBBBB2222B#3"}},
    };
    // Put back before each case, so that one policy does not start from the result of another.
    const std::string before = read(store().db_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        write(store().db_path(), before);
        auto s = store();
        const RestorePlan plan = s.read_restore_file(backup_file(incoming()));
        // Duplicates are counted while reading, before a policy applies, so the number is the same
        // in all three cases.
        EXPECT_EQ(plan.duplicates, 2u);
        // No question callback is needed, as these policies settle a clash by themselves.
        const RestoreReport r = s.apply_restore(plan, c.policy, {});
        EXPECT_EQ(r.added, c.added);
        EXPECT_EQ(r.updated, c.updated);
        EXPECT_EQ(r.skipped, c.skipped);
        EXPECT_EQ(keys(), c.keys);
        EXPECT_EQ(stored("PAN:NEWNN0000N"), (Json{{"firm_name", "New"}}));  // no passwords
    }
    // Keep Both: copies are marked, titled and keyed; "#2" taken gives "#3" of the same base.
    const Json a2 = stored("PAN:AAAAA1111A#2");
    // These checks read what the last case left on disk, so KeepAll must stay at the end of the
    // table.
    EXPECT_EQ(a2["_title"], "A Incoming Title (Restored Copy)");
    EXPECT_EQ(a2["_restored_copy"], true);
    EXPECT_EQ(a2["_storage_key"], "PAN:AAAAA1111A#2");
    const Json b3 = stored("PAN:BBBBB2222B#3");
    EXPECT_EQ(b3["_title"], "B Incoming | Society (Restored Copy)");  // its profile title
    EXPECT_EQ(b3["_storage_key"], "PAN:BBBBB2222B#3");
    EXPECT_EQ(stored("PAN:AAAAA1111A")["firm_name"], "A Stored");
}

TEST_F(RestoreTest, AskOneByOne) {
    auto s = store();
    std::vector<std::string> asked;
    // Used up from the front, one per question. The list has to cover every clash, because front()
    // on an empty vector is undefined.
    std::vector<DuplicateChoice> answers = {DuplicateChoice::Skip, DuplicateChoice::Replace};
    const RestoreReport r = s.apply_restore(s.read_restore_file(backup_file(incoming())),
                                            DuplicatePolicy::Ask, [&](const std::string& shown) {
                                                asked.push_back(shown);
                                                DuplicateChoice a = answers.front();
                                                answers.erase(answers.begin());
                                                return a;
                                            });
    // A record is shown by its "_title"; the second has none and is shown by its key.
    EXPECT_EQ(asked, (std::vector<std::string>{"A Incoming Title", "PAN:BBBBB2222B#2"}));
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(stored("PAN:AAAAA1111A")["firm_name"], "A Stored");
    EXPECT_EQ(stored("PAN:BBBBB2222B#2")["firm_name"], "B Incoming");
    EXPECT_EQ(duplicate_question("T"),
              "Profile already exists:\nT\n\nYes = Replace existing\nNo = Keep both\nCancel = "
              "Skip this profile");
    EXPECT_EQ(restore_notice(r).text,
              "Restore completed.\nAdded: 1\nReplaced: 1\nSkipped: 1\n\nSaved Profile list is "
              "sorted A-Z. Selecting a saved bidder now loads it automatically.");
}

// The policy is asked for once per restore, not per record, and an empty answer ends the restore
// with no report.
TEST_F(RestoreTest, PolicyIsAskedOnlyForDuplicatesAndCancelChangesNothing) {
    auto s = store();
    const std::string before = read(s.db_path());
    int asked = 0;
    auto cancel = [&]() -> std::optional<DuplicatePolicy> {
        ++asked;
        return std::nullopt;
    };
    EXPECT_FALSE(s.restore_profiles(backup_file(incoming()), cancel, {}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read(s.db_path()), before);

    // No duplicates: no question, everything added.
    auto r =
        s.restore_profiles(backup_file(Json{{"PAN:ZZZZZ0000Z", {{"firm_name", "Z"}}}}), cancel, {});
    ASSERT_TRUE(r);
    // Still 1 from the cancelled restore above: this one did not call the callback.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r->added, 1);
}

// A bare map of profiles without the envelope is accepted too. Signature and password fields are
// dropped on the way in, leaving just the firm name.
TEST_F(RestoreTest, CopyOfTheStoreFileRestores) {
    auto s = store();
    const fs::path copy = root_ / "bidder_profiles.json";
    write(copy, dump_json(Json{{"PAN:COPYY0000C",
                                {{"firm_name", "From Copy"},
                                 {"_signature_path", "x.png"},
                                 {"_signature_asset", {{"kind", "png"}}},
                                 {"portal_passwords", {{"a", "b"}}}}}}));
    auto r = s.restore_profiles(copy, {}, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->added, 1);
    EXPECT_EQ(stored("PAN:COPYY0000C"), (Json{{"firm_name", "From Copy"}}));
    EXPECT_EQ(read(s.db_path()).find("signature"), std::string::npos);
}

TEST_F(RestoreTest, BadFilesFailAndChangeNothing) {
    auto s = store();
    const std::string before = read(s.db_path());
    // Besides text that does not parse, there is valid JSON of the wrong shape: an array or number
    // at the top, and an envelope whose profiles are an array or absent. In the UTF-8 case, c3
    // opens a two-byte character but 28 cannot continue it. The last entry nests arrays 5000 deep.
    const std::string bad_files[] = {
        "",
        "{\"format\": \"OVN_BIDDER_PROFILES\", \"profiles\": {\"a\": ",  // truncated
        "[{\"firm_name\": \"x\"}]",                                      // not an object
        "42",
        "{\"format\": \"OVN_BIDDER_PROFILES\", \"profiles\": [1, 2]}",
        "{\"format\": \"OVN_BIDDER_PROFILES\"}",
        std::string("{\"a\": {\"firm_name\": \"\xc3\x28\"}}"),  // invalid UTF-8
        "{\"a\": " + std::string(5000, '[') + std::string(5000, ']') + "}",
    };
    int n = 0;
    for (const auto& bad : bad_files) {
        SCOPED_TRACE(n++);
        const fs::path p = root_ / "bad.ovnbackup";
        write(p, bad);
        try {
            s.restore_profiles(p, [] { return DuplicatePolicy::ReplaceAll; }, {});
            // Without this, a restore that throws nothing would pass unnoticed.
            ADD_FAILURE() << "restore of a bad file succeeded";
        } catch (const ProfileStoreError& e) {
            EXPECT_STREQ(e.what(), MSG_INVALID_BACKUP.data());
        }
        EXPECT_EQ(read(s.db_path()), before);
    }
    EXPECT_THROW(s.read_restore_file(root_ / "missing.ovnbackup"), ProfileStoreError);
}

TEST_F(RestoreTest, WritesThePermanentBackupAndWarnsWhenItFails) {
    auto s = store();
    const fs::path drive = root_ / "Drive";
    // Backing up to this folder once is what makes the later restores update the permanent backup
    // there.
    s.backup_all_profiles(drive);
    auto r = s.restore_profiles(backup_file(Json{{"PAN:ZZZZZ0000Z", Json::object()}}), {}, {});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->permanent_backup_written);
    EXPECT_TRUE((*parse_json_document(read(drive / PERMANENT_BACKUP_NAME)))["profiles"].contains(
        "PAN:ZZZZZ0000Z"));
    // A restore writes no local rotating backup.
    EXPECT_FALSE(fs::exists(s.auto_backup_dir()));

    fs::remove(drive / PERMANENT_BACKUP_NAME);
    // The directory blocks the backup but not the store itself, so the restore succeeds and only
    // the flag and the notice tell of the failure.
    fs::create_directories(drive / PERMANENT_BACKUP_NAME);  // can't be replaced by a file
    r = s.restore_profiles(backup_file(Json{{"PAN:YYYYY0000Y", Json::object()}}), {}, {});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->permanent_backup_written);
    EXPECT_NE(restore_notice(*r).text.find("\n\nWARNING: Local restore succeeded, but the "
                                           "configured permanent backup could not be updated."),
              std::string::npos);
}

// Nothing can clash with a store that cannot be read, so the two usual duplicates count as added:
// 1 + 2 = 3. The damaged text is kept in a file of its own.
TEST_F(RestoreTest, UnreadableStoreIsKeptAsideByARestore) {
    auto s = store();
    write(s.db_path(), "{ damaged");
    auto r = s.restore_profiles(backup_file(incoming()), {}, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->added, 3);
    ASSERT_FALSE(r->set_aside.empty());
    EXPECT_EQ(read(r->set_aside), "{ damaged");
    EXPECT_EQ(restore_notice(*r).kind, Notice::Kind::Warning);
}

TEST_F(RestoreTest, FailedWriteLeavesTheStore) {
    auto s = store();
    const std::string before = read(s.db_path());
    // A directory on the temporary file's path makes the save fail before the real store file is
    // replaced.
    fs::create_directories(s.db_path().string() + ".tmp");
    // The inner catch checks the message and throws again, so that EXPECT_THROW can still check
    // the type.
    EXPECT_THROW(
        {
            try {
                s.restore_profiles(backup_file(incoming()),
                                   [] { return DuplicatePolicy::ReplaceAll; }, {});
            } catch (const ProfileStoreError& e) {
                EXPECT_STREQ(e.what(), MSG_RESTORE_WRITE_FAILED.data());
                throw;
            }
        },
        ProfileStoreError);
    EXPECT_EQ(read(s.db_path()), before);
}

TEST_F(RestoreTest, HugeBackupRestores) {
    Json profiles = Json::object();
    // Reaches the vector beneath the ordered object and appends directly, which skips the linear
    // key search of a normal insert. Nothing checks for repeats here; the counter keeps the keys
    // distinct.
    auto& members = static_cast<Json::object_t::Container&>(profiles.get_ref<Json::object_t&>());
    for (int i = 0; i < 2000; ++i)
        members.emplace_back("PAN:H" + std::to_string(i), Json{{"firm_name", "H"}});
    auto s = store();
    auto r = s.restore_profiles(backup_file(profiles), {}, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->added, 2000);
    // 2000 restored records plus the 3 seeded ones.
    EXPECT_EQ(s.load_profile_db().size(), 2003u);
}

}  // namespace
}  // namespace ovn::profiles
