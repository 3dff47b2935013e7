#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/profiles/bidder_record.h"

// The machine-wide profile store: one JSON file of saved bidder records keyed
// by the bidder's identity, a permanent backup in a folder the operator chose,
// local rotating backups, and restore. GUI-free: the panel supplies answers
// through callbacks and shows the notices these functions return.
// One application at a time is assumed; calls are not synchronised.
namespace ovn::profiles {

inline constexpr std::string_view PROFILE_DB_NAME = "bidder_profiles.json";
inline constexpr std::string_view PROFILE_BACKUP_CONFIG_NAME = "profile_backup_config.json";
inline constexpr std::string_view AUTO_BACKUP_LOCAL_DIR_NAME = "AutoBackup";
inline constexpr std::size_t AUTO_BACKUP_LOCAL_KEEP = 15;
inline constexpr std::string_view AUTO_BACKUP_PREFIX = "OVN_Bidder_Profiles_";
inline constexpr std::string_view BACKUP_EXTENSION = ".ovnbackup";
inline constexpr std::string_view PERMANENT_BACKUP_NAME = "OVN_Bidder_Profiles.ovnbackup";
inline constexpr std::string_view BACKUP_FORMAT = "OVN_BIDDER_PROFILES";
inline constexpr std::string_view RESTORED_COPY_TAG = " (Restored Copy)";

// Keys a stored record never carries: logins and the session's signature.
inline constexpr std::array<std::string_view, 4> NEVER_STORED_KEYS = {
    "portal_passwords", "passwords", "_signature_asset", "_signature_path"};

inline constexpr std::string_view MSG_DB_WRITE_FAILED =
    "Could not write bidder profile database. Check folder permissions / disk space.";
inline constexpr std::string_view MSG_RESTORE_WRITE_FAILED =
    "Could not write restored profiles to the local profile database.";
inline constexpr std::string_view MSG_INVALID_BACKUP = "Invalid profile backup file.";
inline constexpr std::string_view MSG_DB_UNREADABLE_FOR_BACKUP =
    "The bidder profile database could not be read, so no backup was written over the "
    "existing one.";

// An operation of the store failed; the text is the reason shown to the operator.
class ProfileStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store's map: storage key to stored record, in first-stored order, with
// an index so that large stores stay fast.
class ProfileDb {
public:
    ProfileDb();
    // `object` must be a JSON object; throws std::invalid_argument otherwise.
    explicit ProfileDb(nlohmann::ordered_json object);

    bool contains(std::string_view key) const;
    // The stored value, or nullptr.
    const nlohmann::ordered_json* find(std::string_view key) const;
    // Replaces the value under `key` in its place, or appends it.
    void put(const std::string& key, nlohmann::ordered_json value);
    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }
    const nlohmann::ordered_json& json() const { return object_; }

private:
    nlohmann::ordered_json object_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The storage key of a record ("PAN:…", "GST:…", "NAME:…"), or empty text.
std::string profile_key(const BidderRecord& firm);
// True for a restored copy's key: ends in "#" and digits.
bool is_restored_copy_key(std::string_view key);
// The key a save goes under: the active key when it is a restored copy's key
// present in `db`, else profile_key(firm).
std::string profile_storage_key(const BidderRecord& firm, std::string_view active_key,
                                const ProfileDb& db);
// The record without the keys that are never stored.
BidderRecord without_never_stored_keys(BidderRecord record);

// What the operator is told after an operation.
struct Notice {
    enum class Kind { Info, Warning, Error };
    Kind kind = Kind::Info;
    std::string text;
};

struct SaveResult {
    std::string key;  // empty: the record has no key and nothing was written
    // Where an unreadable store was moved before this write; empty when none was.
    std::filesystem::path set_aside;
};

// Result of the Save Bidder Profile command with its read-back check.
struct SaveOutcome {
    enum class Status { Saved, NoKey, Failed, VerifyFailed };
    enum class PermanentBackup { NotConfigured, Updated, Failed };
    Status status = Status::Failed;
    std::string key;                           // saved under (also for VerifyFailed)
    std::string error;                         // the reason, for Failed
    std::vector<std::string> mismatched_keys;  // first 12, for VerifyFailed
    PermanentBackup permanent_backup = PermanentBackup::NotConfigured;
    std::filesystem::path set_aside;
};

enum class DuplicatePolicy { ReplaceAll, KeepAll, Ask, SkipAll };
enum class DuplicateChoice { Replace, KeepBoth, Skip };
// Asked once per duplicate under DuplicatePolicy::Ask, with the incoming
// record's title (or its key); see duplicate_question().
using AskDuplicateFn = std::function<DuplicateChoice(const std::string& title_or_key)>;

// A backup file read and checked, before anything is changed.
struct RestorePlan {
    nlohmann::ordered_json incoming = nlohmann::ordered_json::object();
    std::size_t duplicates = 0;  // object entries whose key the store already has
};

struct RestoreReport {
    int added = 0;
    int updated = 0;
    int skipped = 0;
    bool permanent_backup_configured = false;
    bool permanent_backup_written = false;
    std::filesystem::path set_aside;
};

class ProfileStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // `data_root` is the data folder; it is created on the first write.
    // `clock` gives "now" (the system clock when empty).
    explicit ProfileStore(std::filesystem::path data_root, Clock clock = {});

    const std::filesystem::path& data_root() const { return root_; }
    std::filesystem::path db_path() const;
    std::filesystem::path config_path() const;
    std::filesystem::path auto_backup_dir() const;

    // The store; empty when the file is missing, unreadable or not an object.
    // Never throws.
    ProfileDb load_profile_db() const;
    // True when the store file exists but cannot be read as a JSON object.
    bool store_is_unreadable() const;

    // Writes the whole map (".tmp" and one rename). An existing store that
    // cannot be read is first moved aside (see SaveResult::set_aside) so it is
    // never lost. False on any failure; the previous file is then intact.
    bool save_profile_db(const ProfileDb& db, std::filesystem::path* set_aside = nullptr);

    // The key a save goes under, reading the store.
    std::string profile_storage_key(const BidderRecord& firm, std::string_view active_key) const;

    // Saves one record under profile_storage_key(firm, storage_key) (or
    // profile_key when `storage_key` is empty), then refreshes the permanent
    // and one local backup silently. Throws ProfileStoreError with
    // MSG_DB_WRITE_FAILED when the store cannot be written.
    SaveResult save_bidder_profile(const BidderRecord& firm, std::string_view storage_key = "");

    // The Save Bidder Profile command: save, read back, compare every key of
    // `firm` with what was stored, refresh the permanent backup. Never throws.
    SaveOutcome save_current_profile(const BidderRecord& firm, std::string_view active_key);

    // Writes a backup file of `db` (the current store when none is given).
    // Throws ProfileStoreError with the reason.
    void write_profile_backup(const std::filesystem::path& path,
                               const std::optional<ProfileDb>& db = std::nullopt) const;
    // Writes the permanent backup; false when no folder is configured or the
    // write failed. Never throws.
    bool auto_backup_profiles(const std::optional<ProfileDb>& db = std::nullopt) const;
    // Writes one local rotating backup and keeps the newest AUTO_BACKUP_LOCAL_KEEP.
    // Never throws.
    bool auto_backup_local(const std::optional<ProfileDb>& db = std::nullopt) const;
    // The permanent backup folder when configured and present, else empty.
    std::filesystem::path configured_backup_dir() const;
    // Remembers the permanent backup folder. Throws ProfileStoreError.
    void set_backup_dir(const std::filesystem::path& dir) const;
    // The Backup All Profiles command for a chosen folder: writes the
    // permanent backup there, then remembers the folder; gives the file's
    // path. Refuses (MSG_DB_UNREADABLE_FOR_BACKUP) when the store exists but
    // cannot be read. Throws ProfileStoreError with the reason.
    std::filesystem::path backup_all_profiles(const std::filesystem::path& dir) const;

    // Restore, first half: reads a backup file (or a copy of the store) and
    // counts the duplicates. Throws ProfileStoreError with the reason
    // (MSG_INVALID_BACKUP when the profiles are not an object). Changes nothing.
    RestorePlan read_restore_file(const std::filesystem::path& file) const;
    // Restore, second half: applies the plan with the policy (`ask` is called
    // for each duplicate under DuplicatePolicy::Ask, and may be empty
    // otherwise), writes the store and the permanent backup. Throws
    // ProfileStoreError (MSG_RESTORE_WRITE_FAILED); the store is then as before.
    RestoreReport apply_restore(const RestorePlan& plan, DuplicatePolicy policy,
                                const AskDuplicateFn& ask);
    // Both halves: `choose_policy` is asked only when there are duplicates;
    // nothing from it cancels the restore (result nothing, nothing changed).
    std::optional<RestoreReport> restore_profiles(
        const std::filesystem::path& file,
        const std::function<std::optional<DuplicatePolicy>()>& choose_policy,
        const AskDuplicateFn& ask);

    // Local date-time texts of "now".
    std::string timestamp_iso() const;      // YYYY-MM-DDTHH:MM:SS
    std::string timestamp_compact() const;  // YYYYMMDD_HHMMSS

private:
    std::optional<nlohmann::ordered_json> read_store_json(bool* exists) const;
    std::string backup_text(const ProfileDb& db) const;
    std::filesystem::path set_aside_unreadable_store() const;

    std::filesystem::path root_;
    Clock clock_;
};

// The operator's texts for the outcomes above.
Notice save_outcome_notice(const SaveOutcome& outcome);
Notice restore_notice(const RestoreReport& report);
std::string duplicate_question(const std::string& title_or_key);
// Says where an unreadable store was kept; empty when none was moved.
std::string set_aside_text(const std::filesystem::path& set_aside);

}  // namespace ovn::profiles
