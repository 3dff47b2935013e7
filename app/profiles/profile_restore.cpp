/*
 * Merges the profiles of a backup file into the store. restore_profiles runs the steps:
 * read_restore_file checks the file and counts clashing keys, the user picks a policy if there are
 * some, and apply_restore carries it out. Changes gather in a loaded map and reach the store file
 * in one save at the end, after which the permanent backup is refreshed. The resulting report is
 * turned into user text by restore_notice.
 */
#include <system_error>

#include "app/common/atomic_file.h"
#include "app/profiles/profile_json.h"
#include "app/profiles/profile_store.h"

namespace ovn::profiles {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

std::string text_member(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Numbering starts from the plain key, so a copy of "PAN:X#2" becomes "PAN:X#3" and not
// "PAN:X#2#2".
std::string base_of(const std::string& key) {
    return is_restored_copy_key(key) ? key.substr(0, key.rfind('#')) : key;
}

}  // namespace

// Yes, No and Cancel stand for Replace, KeepBoth and Skip, so a dialog that shows this text must
// map its buttons that way.
std::string duplicate_question(const std::string& title_or_key) {
    return "Profile already exists:\n" + title_or_key +
           "\n\nYes = Replace existing\nNo = Keep both\nCancel = Skip this profile";
}

RestorePlan ProfileStore::read_restore_file(const fs::path& file) const {
    std::string text;
    try {
        text = read_whole_file(file);
    } catch (const std::system_error& e) {
        throw ProfileStoreError(e.what());
    }
    auto doc = parse_json_document(text);
    if (!doc)
        throw ProfileStoreError(std::string(MSG_INVALID_BACKUP));

    RestorePlan plan;
    auto format = doc->is_object() ? doc->find("format") : doc->end();
    // Two layouts are accepted. An object whose "format" equals BACKUP_FORMAT must hold the
    // records under "profiles"; another object is taken as the key-to-record map itself.
    if (doc->is_object() && format != doc->end() && format->is_string() &&
        format->get_ref<const std::string&>() == BACKUP_FORMAT) {
        auto profiles = doc->find("profiles");
        if (profiles == doc->end() || !profiles->is_object())
            throw ProfileStoreError(std::string(MSG_INVALID_BACKUP));
        plan.incoming = std::move(*profiles);
    } else if (doc->is_object()) {
        plan.incoming = std::move(*doc);  // a copy of the store file itself
    } else {
        throw ProfileStoreError(std::string(MSG_INVALID_BACKUP));
    }

    const ProfileDb db = load_profile_db();
    // Counted by the same test that apply_restore uses, so the policy question comes up only when
    // an incoming key is already taken.
    for (const auto& [key, value] : plan.incoming.items())
        if (value.is_object() && db.contains(key))
            ++plan.duplicates;
    return plan;
}

RestoreReport ProfileStore::apply_restore(const RestorePlan& plan, DuplicatePolicy policy,
                                          const AskDuplicateFn& ask) {
    // Loaded afresh, so profiles saved since the plan was made are kept and take part in the
    // duplicate test.
    ProfileDb db = load_profile_db();
    RestoreReport report;
    for (const auto& [key, value] : plan.incoming.items()) {
        if (!value.is_object())
            continue;  // passed over, counted nowhere
        // Logins and a signature of another session never enter the store.
        Json record = without_never_stored_keys(value);
        // db grows as the loop runs, so keys added earlier count as taken. With KeepAll and only
        // "PAN:X" stored, an incoming "PAN:X" is stored as "PAN:X#2"; an incoming "PAN:X#2" after
        // it then becomes "PAN:X#3".
        if (!db.contains(key)) {
            db.put(key, std::move(record));
            ++report.added;
            continue;
        }
        DuplicateChoice choice = DuplicateChoice::Replace;
        switch (policy) {
            case DuplicatePolicy::ReplaceAll:
                choice = DuplicateChoice::Replace;
                break;
            case DuplicatePolicy::KeepAll:
                choice = DuplicateChoice::KeepBoth;
                break;
            case DuplicatePolicy::SkipAll:
                choice = DuplicateChoice::Skip;
                break;
            case DuplicatePolicy::Ask: {
                std::string shown = text_member(record, "_title");
                // A record without a title is shown by its key. With no callback to ask, the
                // stored profile stays as it is.
                choice = ask ? ask(shown.empty() ? key : shown) : DuplicateChoice::Skip;
                break;
            }
        }
        if (choice == DuplicateChoice::Replace) {
            db.put(key, std::move(record));
            ++report.updated;
        } else if (choice == DuplicateChoice::KeepBoth) {
            const std::string base = base_of(key);
            std::string new_key;
            // Takes the lowest free number from 2 up; the plain key itself counts as the first.
            for (unsigned long long n = 2;; ++n) {
                new_key = base + "#" + std::to_string(n);
                if (!db.contains(new_key))
                    break;
            }
            std::string title = text_member(record, "_title");
            if (title.empty())
                title = profile_title(record);
            // A title that already carries the words is not tagged again, so restoring a copy
            // repeatedly does not pile up tags.
            if (title.find("(Restored Copy)") == std::string::npos)
                title += RESTORED_COPY_TAG;
            record["_title"] = title;
            record["_restored_copy"] = true;
            // Must equal the key used in put below; save_bidder_profile writes the same member
            // when the copy is saved again.
            record["_storage_key"] = new_key;
            db.put(new_key, std::move(record));
            ++report.added;
        } else {
            ++report.skipped;
        }
    }

    if (!save_profile_db(db, &report.set_aside))
        throw ProfileStoreError(std::string(MSG_RESTORE_WRITE_FAILED));
    // Asked separately because auto_backup_profiles returns false both when no directory is usable
    // and when the write fails; only the second deserves the warning in restore_notice.
    report.permanent_backup_configured = !configured_backup_dir().empty();
    report.permanent_backup_written = auto_backup_profiles(db);
    return report;
}

// Returns nothing when keys clash and no policy is chosen, or there is no callback to choose one;
// the store is then untouched. Without clashes the ReplaceAll default just lets the new records
// in.
std::optional<RestoreReport> ProfileStore::restore_profiles(
    const fs::path& file, const std::function<std::optional<DuplicatePolicy>()>& choose_policy,
    const AskDuplicateFn& ask) {
    RestorePlan plan = read_restore_file(file);
    DuplicatePolicy policy = DuplicatePolicy::ReplaceAll;
    if (plan.duplicates > 0) {
        auto chosen = choose_policy ? choose_policy() : std::nullopt;
        if (!chosen)
            return std::nullopt;
        policy = *chosen;
    }
    return apply_restore(plan, policy, ask);
}

Notice restore_notice(const RestoreReport& r) {
    Notice n{Notice::Kind::Info,
             "Restore completed.\nAdded: " + std::to_string(r.added) + "\nReplaced: " +
                 std::to_string(r.updated) + "\nSkipped: " + std::to_string(r.skipped) +
                 "\n\nSaved Profile list is sorted A-Z. Selecting a saved bidder now loads it "
                 "automatically."};
    if (r.permanent_backup_configured && !r.permanent_backup_written) {
        n.text +=
            "\n\nWARNING: Local restore succeeded, but the configured permanent backup could not "
            "be updated. Please use Backup All Profiles once.";
    }
    if (!r.set_aside.empty()) {
        n.kind = Notice::Kind::Warning;
        n.text += "\n\n" + set_aside_text(r.set_aside);
    }
    return n;
}

}  // namespace ovn::profiles
