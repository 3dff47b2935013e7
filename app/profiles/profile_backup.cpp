/*
 * Writes the saved profiles to backup files and remembers the folder for the permanent one. The
 * permanent, local and operator-requested backups share write_profile_backup, which wraps the map
 * by backup_text and replaces the target atomically. The permanent folder is read from the config
 * file at each automatic backup, so a change takes effect at once. Functions the operator calls
 * for report failure as ProfileStoreError; the automatic ones turn it into false.
 */
#include <algorithm>
#include <system_error>
#include <vector>

#include "app/common/atomic_file.h"
#include "app/common/work_folder.h"
#include "app/profiles/profile_json.h"
#include "app/profiles/profile_store.h"

namespace ovn::profiles {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

std::string ProfileStore::backup_text(const ProfileDb& db) const {
    Json backup = Json::object();
    backup["format"] = std::string(BACKUP_FORMAT);
    backup["version"] = 1;
    backup["exported_at"] = timestamp_iso();
    backup["profiles"] = db.json();
    return dump_json(backup);
}

void ProfileStore::write_profile_backup(const fs::path& path,
                                         const std::optional<ProfileDb>& db) const {
    try {
        const std::string text = backup_text(db ? *db : load_profile_db());
        if (path.has_parent_path())
            fs::create_directories(path.parent_path());
        write_file_atomically(path, text);
    } catch (const fs::filesystem_error& e) {
        // filesystem_error derives from system_error, so it must be caught first; only it can name
        // the path concerned.
        throw ProfileStoreError(e.code().message() + ": " + e.path1().string());
    } catch (const std::system_error& e) {
        throw ProfileStoreError(e.what());
    }
}

// A missing or malformed config, a wrong member type and an absent folder all give an empty path.
// The config itself isn't touched, so a removable drive is used again once it is back.
fs::path ProfileStore::configured_backup_dir() const {
    auto text = try_read_whole_file(config_path());
    if (!text)
        return {};
    auto doc = parse_json_document(*text);
    if (!doc || !doc->is_object())
        return {};
    auto it = doc->find("directory");
    if (it == doc->end() || !it->is_string())
        return {};
    fs::path dir = it->get<std::string>();
    std::error_code ec;
    // The error_code form makes a folder that can't be queried count as absent, with no exception.
    if (dir.empty() || !fs::is_directory(dir, ec))
        return {};
    return dir;
}

void ProfileStore::set_backup_dir(const fs::path& dir) const {
    Json config = Json::object();
    config["directory"] = dir.string();
    try {
        fs::create_directories(root_);
        write_file_atomically(config_path(), dump_json(config));
    } catch (const fs::filesystem_error& e) {
        throw ProfileStoreError(e.code().message() + ": " + e.path1().string());
    } catch (const std::system_error& e) {
        throw ProfileStoreError(e.what());
    }
}

bool ProfileStore::auto_backup_profiles(const std::optional<ProfileDb>& db) const {
    try {
        const fs::path dir = configured_backup_dir();
        if (dir.empty())
            return false;  // not set up, or the drive is away for now
        remove_stale_leftovers(dir, is_program_leftover, STALE_LEFTOVER_AGE);
        write_profile_backup(dir / PERMANENT_BACKUP_NAME, db);
        return true;
    } catch (const ProfileStoreError&) {
        return false;
    }
}

bool ProfileStore::auto_backup_local(const std::optional<ProfileDb>& db) const {
    try {
        const fs::path dir = auto_backup_dir();
        fs::create_directories(dir);
        // The timestamp has fixed width with the year first, so sorting names below also sorts by
        // age. Two backups within one second get the same name.
        const std::string name =
            std::string(AUTO_BACKUP_PREFIX) + timestamp_compact() + std::string(BACKUP_EXTENSION);
        write_profile_backup(dir / name, db);

        std::vector<std::string> series;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::error_code ec;
            if (!entry.is_regular_file(ec))
                continue;
            std::string n = entry.path().filename().string();
            // Only files of this series are counted and removed. The prefix ends in an underscore,
            // so a permanent backup in the same folder doesn't match.
            if (n.starts_with(AUTO_BACKUP_PREFIX) && n.ends_with(BACKUP_EXTENSION))
                series.push_back(std::move(n));
        }
        std::sort(series.begin(), series.end());
        if (series.size() > AUTO_BACKUP_LOCAL_KEEP) {
            // Removes the oldest files until the limit is met. With 17 files and a limit of 15, i
            // takes 0 and 1 and stops at 2. The backup just written is already in the count.
            for (std::size_t i = 0; i + AUTO_BACKUP_LOCAL_KEEP < series.size(); ++i) {
                std::error_code ec;
                fs::remove(dir / series[i], ec);  // a file that can't be removed stays
            }
        }
        return true;
    } catch (const ProfileStoreError&) {
        return false;
    } catch (const std::system_error&) {
        return false;  // the folder could not be made or listed
    }
}

fs::path ProfileStore::backup_all_profiles(const fs::path& dir) const {
    // load_profile_db gives an empty map for an unreadable store, so without this check an empty
    // backup would replace the good one.
    if (store_is_unreadable())
        throw ProfileStoreError(std::string(MSG_DB_UNREADABLE_FOR_BACKUP));
    std::error_code ec;
    const fs::path folder = fs::absolute(dir, ec);  // remembered beyond this working folder
    const fs::path file = (ec ? dir : folder) / PERMANENT_BACKUP_NAME;
    write_profile_backup(file, load_profile_db());
    // The folder is remembered only after the backup was written; if writing throws, the earlier
    // folder stays configured.
    set_backup_dir(file.parent_path());
    return file;
}

}  // namespace ovn::profiles
