/*
 * Keeps bidder profiles in one JSON file, an object that maps a derived key to each record.
 * ProfileDb holds that object in memory with an index by key; ProfileStore loads it, changes it
 * and writes the whole file back. A save derives the key, strips members that must not be stored,
 * stamps title and time, writes the store and then the automatic backups. save_current_profile
 * adds a reload and a field-by-field comparison, and save_outcome_notice words the result. A store
 * file that cannot be parsed is renamed before a new one is written.
 */
#include "app/profiles/profile_store.h"

#include <ctime>
#include <system_error>

#include "app/common/atomic_file.h"
#include "app/profiles/pattern_p.h"
#include "app/profiles/profile_json.h"
#include "app/common/text.h"
#include "app/profiles/unicode_text_p.h"

namespace ovn::profiles {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// For "_AB_" the first kept index is 1 and the last 2, so the length is 2 - 1 + 1 = 2. Text of
// underscores alone gives an empty string.
std::string trim_underscores(const std::string& s) {
    std::size_t b = s.find_first_not_of('_');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of('_') - b + 1);
}

// Local time, without a zone offset. The result must fit 31 characters plus the terminator, since
// strftime leaves the buffer undefined when it runs out of room; the ISO form used below needs 19.
std::string format_time(std::chrono::system_clock::time_point t, const char* format) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&tt, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &local);
    return buf;
}

// Accepts null, so the result of ProfileDb::find can be passed in directly for a key that is not
// stored.
bool carries_restored_mark(const Json* record) {
    if (!record || !record->is_object())
        return false;
    auto it = record->find("_restored_copy");
    if (it == record->end())
        return false;
    // Any truthy mark counts, as a hand-edited file may hold 1 or "yes".
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return *it != 0;
    if (it->is_string())
        return !it->get_ref<const std::string&>().empty();
    // What is left is null or a container; a container counts when it holds at least one element.
    return !it->is_null() && !it->empty();
}

}  // namespace

// ---- map -------------------------------------------------------------------

ProfileDb::ProfileDb() : object_(Json::object()) {}

// index_ maps each key to its position in the member vector. Positions stay right because put
// replaces in place or appends, and does not reorder or remove.
ProfileDb::ProfileDb(Json object) : object_(std::move(object)) {
    if (!object_.is_object())
        throw std::invalid_argument("profile store must be a JSON object");
    // The ordered map's own operator[] takes a key, so the base vector is needed to reach members
    // by position.
    auto& members = static_cast<Json::object_t::Container&>(object_.get_ref<Json::object_t&>());
    index_.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        index_.emplace(members[i].first, i);
}

bool ProfileDb::contains(std::string_view key) const {
    return index_.find(std::string(key)) != index_.end();
}

// The pointer lasts only until a put adds a new key, which may reallocate the vector.
const Json* ProfileDb::find(std::string_view key) const {
    auto it = index_.find(std::string(key));
    if (it == index_.end())
        return nullptr;
    const auto& members =
        static_cast<const Json::object_t::Container&>(object_.get_ref<const Json::object_t&>());
    return &members[it->second].second;
}

// An existing key keeps its place in the file and gets the new value whole, without merging old
// members. A new key goes to the end.
void ProfileDb::put(const std::string& key, Json value) {
    auto& members = static_cast<Json::object_t::Container&>(object_.get_ref<Json::object_t&>());
    auto it = index_.find(key);
    if (it != index_.end()) {
        members[it->second].second = std::move(value);
        return;
    }
    members.emplace_back(key, std::move(value));
    // Taken after the append: with three members before, the new one sits at 4 - 1 = 3.
    index_.emplace(key, members.size() - 1);
}

// ---- keys ------------------------------------------------------------------

std::string profile_key(const BidderRecord& firm) {
    // The first identifier present decides: PAN, then GSTIN, then the names. An empty result means
    // there is nothing to store the profile under, and save_bidder_profile then writes nothing.
    const std::string pan = upper(norm(field_text(firm, "pan")));
    if (!pan.empty())
        return "PAN:" + pan;
    const std::string gstin = upper(norm(field_text(firm, "gstin")));
    if (!gstin.empty())
        return "GST:" + gstin;
    const std::string name = norm(field_text(firm, "firm_name"));
    if (name.empty())
        return {};
    static const Pattern non_ascii_word("[^A-Z0-9]+", false);
    // The joining underscore is itself outside A-Z0-9, so it merges with its neighbours. "RAVI &
    // CO." without a proprietor gives "RAVI & CO._", then "RAVI_CO_", and after trimming
    // "NAME:RAVI_CO".
    const std::string raw = upper(name) + "_" + upper(norm(field_text(firm, "proprietor_name")));
    std::string part = trim_underscores(non_ascii_word.replace_all(raw, "_"));
    if (part.empty()) {
        // A name without A-Z or 0-9 (Devanagari, say) would give the bare
        // "NAME:" that every such bidder shares; its own letters keep it apart.
        static const Pattern non_word(R"([^\p{L}\p{M}\p{N}]+)", false);
        part = trim_underscores(non_word.replace_all(raw, "_"));
    }
    // Still empty when the names hold only punctuation or symbols.
    return part.empty() ? std::string() : "NAME:" + part;
}

// Needs at least one digit, and only digits, after the last '#': "PAN:X#2" passes, "PAN:X#" and
// "PAN:X#2b" do not.
bool is_restored_copy_key(std::string_view key) {
    std::size_t hash = key.rfind('#');
    if (hash == std::string_view::npos || hash + 1 == key.size())
        return false;
    return key.substr(hash + 1).find_first_not_of("0123456789") == std::string_view::npos;
}

// A restored copy shares its PAN or name with the original, so deriving its key would overwrite
// the original. Its active key is therefore kept while it is still stored. An ordinary active key
// is ignored: after the PAN is edited, the profile goes under the new key.
std::string profile_storage_key(const BidderRecord& firm, std::string_view active_key,
                                const ProfileDb& db) {
    if (is_restored_copy_key(active_key) && db.contains(active_key))
        return std::string(active_key);
    return profile_key(firm);
}

// Works on its own copy of the record. Saving and restoring both pass through here, so the two
// ways into the store drop the same members.
BidderRecord without_never_stored_keys(BidderRecord record) {
    if (record.is_object())
        for (auto k : NEVER_STORED_KEYS)
            record.erase(std::string(k));
    return record;
}

// ---- store file ------------------------------------------------------------

ProfileStore::ProfileStore(fs::path data_root, Clock clock)
    : root_(std::move(data_root)), clock_(std::move(clock)) {
    // An empty clock means the system clock; a caller can pass its own to control the timestamps.
    if (!clock_)
        clock_ = [] { return std::chrono::system_clock::now(); };
}

fs::path ProfileStore::db_path() const {
    return root_ / PROFILE_DB_NAME;
}
fs::path ProfileStore::config_path() const {
    return root_ / PROFILE_BACKUP_CONFIG_NAME;
}
fs::path ProfileStore::auto_backup_dir() const {
    return root_ / AUTO_BACKUP_LOCAL_DIR_NAME;
}

std::string ProfileStore::timestamp_iso() const {
    return format_time(clock_(), "%Y-%m-%dT%H:%M:%S");
}
// Free of colons, as it becomes part of file names.
std::string ProfileStore::timestamp_compact() const {
    return format_time(clock_(), "%Y%m%d_%H%M%S");
}

// Tells three cases apart: no file (`*exists` false), a file that cannot be read or is not a JSON
// object (true, but nothing returned), and a usable document. symlink_status does not follow
// links, so a dangling link counts as existing.
std::optional<Json> ProfileStore::read_store_json(bool* exists) const {
    std::error_code ec;
    *exists = fs::exists(fs::symlink_status(db_path(), ec)) && !ec;
    if (!*exists)
        return std::nullopt;
    auto text = try_read_whole_file(db_path());
    if (!text)
        return std::nullopt;
    auto doc = parse_json_document(*text);
    if (!doc || !doc->is_object())
        return std::nullopt;
    return doc;
}

// A missing and an unreadable store both load as an empty map. Code about to replace a file must
// therefore ask store_is_unreadable first, as save_profile_db does.
ProfileDb ProfileStore::load_profile_db() const {
    bool exists = false;
    auto doc = read_store_json(&exists);
    return doc ? ProfileDb(std::move(*doc)) : ProfileDb();
}

bool ProfileStore::store_is_unreadable() const {
    bool exists = false;
    // The order matters: read_store_json sets `exists`, so it has to run before the right side is
    // looked at.
    return !read_store_json(&exists) && exists;
}

// Tries the plain stem, then "-2" up to "-999". Taken names are skipped because a rename would
// replace the file there. An empty path means the store was not moved, either because the rename
// failed or no name was free.
fs::path ProfileStore::set_aside_unreadable_store() const {
    const std::string stem = "bidder_profiles.unreadable-" + timestamp_compact();
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        fs::path target = root_ / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".json");
        if (fs::exists(fs::symlink_status(target, ec)))
            continue;
        fs::rename(db_path(), target, ec);
        if (ec)
            break;
        return target;
    }
    return {};
}

// Returns false on failure instead of throwing file errors. When an unreadable store was moved
// away, its new path goes to `set_aside`, so that the user can be told.
bool ProfileStore::save_profile_db(const ProfileDb& db, fs::path* set_aside) {
    try {
        std::error_code ec;
        fs::create_directories(root_, ec);
        if (store_is_unreadable()) {
            fs::path kept = set_aside_unreadable_store();
            if (kept.empty())
                return false;  // never write over what could not be kept
            if (set_aside)
                *set_aside = kept;
        }
        write_file_atomically(db_path(), dump_json(db.json()));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::string ProfileStore::profile_storage_key(const BidderRecord& firm,
                                              std::string_view active_key) const {
    return profiles::profile_storage_key(firm, active_key, load_profile_db());
}

// ---- saving ----------------------------------------------------------------

SaveResult ProfileStore::save_bidder_profile(const BidderRecord& firm,
                                             std::string_view storage_key) {
    ProfileDb db = load_profile_db();
    SaveResult result;
    result.key = storage_key.empty() ? profile_key(firm)
                                     : profiles::profile_storage_key(firm, storage_key, db);
    if (result.key.empty())
        return result;

    // A firm that is not an object becomes an empty one, since the members set below need an
    // object.
    BidderRecord record = without_never_stored_keys(firm.is_object() ? firm : Json::object());
    // Besides the key's form, the mark on the stored record counts, so a copy kept under an
    // ordinary key stays marked when it is saved again.
    const bool copy =
        is_restored_copy_key(result.key) || carries_restored_mark(db.find(result.key));
    std::string title = profile_title(firm);
    if (copy) {
        if (title.find("(Restored Copy)") == std::string::npos)
            title += RESTORED_COPY_TAG;
        record["_restored_copy"] = true;
        record["_storage_key"] = result.key;
    }
    record["_title"] = title;
    record["_saved_at"] = timestamp_iso();
    db.put(result.key, std::move(record));

    // The store comes first, and only its failure is an error. The backups follow with the map
    // just saved, and their results are not looked at here.
    if (!save_profile_db(db, &result.set_aside))
        throw ProfileStoreError(std::string(MSG_DB_WRITE_FAILED));
    auto_backup_profiles(db);
    auto_backup_local(db);
    return result;
}

SaveOutcome ProfileStore::save_current_profile(const BidderRecord& firm,
                                               std::string_view active_key) {
    SaveOutcome out;
    try {
        SaveResult saved = save_bidder_profile(firm, active_key);
        out.set_aside = saved.set_aside;
        if (saved.key.empty()) {
            out.status = SaveOutcome::Status::NoKey;
            return out;
        }
        out.key = saved.key;
    } catch (const ProfileStoreError& e) {
        out.status = SaveOutcome::Status::Failed;
        out.error = e.what();
        return out;
    }

    // Read back from disk, so the comparison tests what the file really holds. If the record is
    // missing, each field compared counts as a mismatch.
    const ProfileDb db = load_profile_db();
    const Json* stored = db.find(out.key);
    if (firm.is_object()) {
        for (const auto& [key, value] : firm.items()) {
            // Keys never stored, and the store's own keys that every save sets anew.
            bool skip = key == "_title" || key == "_saved_at" || key == "_restored_copy" ||
                        key == "_storage_key";
            for (auto k : NEVER_STORED_KEYS)
                skip = skip || k == key;
            if (skip)
                continue;
            bool same = false;
            if (stored && stored->is_object()) {
                auto it = stored->find(key);
                same = it != stored->end() && *it == value;
            }
            // The list serves the message, so it stops at 12 names; one entry is enough to fail
            // the check.
            if (!same && out.mismatched_keys.size() < 12)
                out.mismatched_keys.push_back(key);
        }
    }
    if (!out.mismatched_keys.empty()) {
        out.status = SaveOutcome::Status::VerifyFailed;
        return out;
    }
    out.status = SaveOutcome::Status::Saved;
    // save_bidder_profile does not pass on how its permanent backup went, so the backup is written
    // here from the reloaded map to learn the result. Without a usable directory the field keeps
    // its initial value.
    if (!configured_backup_dir().empty()) {
        out.permanent_backup = auto_backup_profiles(db) ? SaveOutcome::PermanentBackup::Updated
                                                        : SaveOutcome::PermanentBackup::Failed;
    }
    return out;
}

// ---- notices ---------------------------------------------------------------

std::string set_aside_text(const fs::path& set_aside) {
    if (set_aside.empty())
        return {};
    return "The previous bidder profile database could not be read. It was kept unchanged "
           "as:\n" +
           set_aside.string() +
           "\nUse Restore Profiles with a backup file to bring back earlier profiles.";
}

// The status picks the kind and main text. Backup remarks are added only for a saved profile,
// while a store that was set aside is mentioned whatever the status.
Notice save_outcome_notice(const SaveOutcome& o) {
    Notice n;
    switch (o.status) {
        case SaveOutcome::Status::NoKey:
            n = {Notice::Kind::Warning,
                 "Enter at least Bidder/Entity Name or PAN before saving bidder profile."};
            break;
        case SaveOutcome::Status::Failed:
            n = {Notice::Kind::Error, "Bidder profile could not be saved:\n" + o.error};
            break;
        case SaveOutcome::Status::VerifyFailed: {
            std::string keys;
            for (const auto& k : o.mismatched_keys)
                keys += (keys.empty() ? "" : ", ") + k;
            n = {Notice::Kind::Error,
                 "Profile save verification failed for: " + keys +
                     ".\nThe old profile has not been reported as successfully updated."};
            break;
        }
        case SaveOutcome::Status::Saved:
            n = {Notice::Kind::Info,
                 "Bidder profile saved and reloaded successfully. All profile fields including "
                 "Entity Registration No./Date were verified. Saved Profile list is A-Z."};
            if (o.permanent_backup == SaveOutcome::PermanentBackup::Updated) {
                n.text += "\nPermanent backup was also updated.";
            } else if (o.permanent_backup == SaveOutcome::PermanentBackup::Failed) {
                n.text +=
                    "\nWARNING: Local save is OK, but permanent backup update failed. Please use "
                    "Backup All Profiles once.";
            }
            break;
    }
    if (!o.set_aside.empty()) {
        // Raises only Info; an Error must not be softened to a Warning.
        if (n.kind == Notice::Kind::Info)
            n.kind = Notice::Kind::Warning;
        n.text += "\n\n" + set_aside_text(o.set_aside);
    }
    return n;
}

}  // namespace ovn::profiles
