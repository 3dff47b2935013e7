// orvane-cli profile: the bidder profile store without a window.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/command_registry.h"
#include "app/common/app_folders.h"
#include "app/common/atomic_file.h"
#include "app/profiles/bidder_text.h"
#include "app/profiles/profile_json.h"
#include "app/profiles/profile_store.h"

namespace ovn::cli {
namespace {

namespace fs = std::filesystem;
using namespace ovn::profiles;

// Runs one profile store command, chosen in run_profile by the first word and the number of words
// after it. The list, show and export commands load the store and print from it, while import,
// backup and restore go through ProfileStore calls that save or copy profiles. Import takes the
// longest path: import_text parses the text, finds the stored record, merges the two and saves.
// Info notices and results go to standard output, warnings and errors to the error stream. The
// status is 1 when a profile is not found or an import saves nothing, and 2 when a restore still
// needs a policy.
void print_notice(const Notice& n) {
    std::ostream& out = n.kind == Notice::Kind::Info ? std::cout : std::cerr;
    if (n.kind == Notice::Kind::Warning)
        out << "WARNING: ";
    if (n.kind == Notice::Kind::Error)
        out << "ERROR: ";
    out << n.text << "\n";
}

// A stored "_title" is used only if it is a non-empty string; otherwise the title is worked out
// from the record. An entry that is not an object still gets a text, so list can show its key.
std::string title_of(const nlohmann::ordered_json& record) {
    if (record.is_object()) {
        auto it = record.find("_title");
        if (it != record.end() && it->is_string() && !it->get<std::string>().empty())
            return it->get<std::string>();
        return profile_title(record);
    }
    return "(not a profile)";
}

// Returns a copy, because the loaded database is local and ends with this call. An entry that is
// not an object counts as missing. The error is already printed when nothing comes back, so
// callers just return 1.
std::optional<nlohmann::ordered_json> stored_record(ProfileStore& store, const std::string& key) {
    const ProfileDb db = store.load_profile_db();
    const auto* record = db.find(key);
    if (!record || !record->is_object()) {
        std::cerr << "orvane-cli: no saved profile under \"" << key << "\"\n";
        return std::nullopt;
    }
    return *record;
}

// The two lists can differ: a text that repeats stored values may fill 5 fields and change none,
// which prints the count 5 and then "Changed fields: none".
void print_changes(const std::vector<std::string>& filled, const std::vector<std::string>& changed) {
    std::cout << filled.size() << " bidder/profile field(s) filled from the supplied text.\n";
    std::cout << "Changed fields:";
    for (std::size_t i = 0; i < changed.size(); ++i)
        std::cout << (i ? ", " : " ") << changed[i];
    std::cout << (changed.empty() ? " none\n" : "\n");
}

// Reads a bidder text into a stored profile as the panel's Parse & Fill
// does, then saves it with the read-back check.
int import_text(ProfileStore& store, const fs::path& file, const std::optional<std::string>& into,
                bool replace) {
    const std::string text = ovn::read_whole_file(file);
    // This first reading serves to find the key; it is done again below once the stored bidder
    // type is known.
    BidderTextResult read = parse_bidder_text_blob(text);
    // The pointer stored leads into db, so db has to live until the changed fields have been
    // worked out.
    const ProfileDb db = store.load_profile_db();
    // --into wins over the key worked out from the text. An empty key skips the lookup, and the
    // text then becomes a new profile.
    const std::string key = into ? *into : profile_key(bidder_record_from_text(read));
    const nlohmann::ordered_json* stored = key.empty() ? nullptr : db.find(key);
    // With --into the profile must already exist. Without it, a key that is not found is no error
    // and leads to a new profile.
    if (into && (stored == nullptr || !stored->is_object())) {
        std::cerr << "orvane-cli: no saved profile under \"" << *into << "\"\n";
        return 1;
    }
    // From here on stored is either null or an object, which the type lookup and the merge below
    // rely on.
    if (stored != nullptr && !stored->is_object())
        stored = nullptr;
    // The stored type is what the panel would show while reading.
    if (stored != nullptr)
        read = parse_bidder_text_blob(text, bidder_type(*stored));
    // Taken after the second reading, so the note describes the result that is merged.
    const std::string note = ignored_lines_note(read);
    if (!note.empty())
        std::cout << note << "\n";
    // The base decides what happens to fields the text lacks: they keep their stored values, or
    // are empty for a new profile or with --replace.
    const BidderRecord base =
        stored != nullptr && !replace ? *stored : empty_bidder_record();
    auto merge = merge_bidder_text(base, read);
    if (!merge) {
        print_notice({Notice::Kind::Warning, std::string(MSG_NO_FIELDS_DETECTED)});
        return 1;
    }
    // The second argument names the stored profile being updated, with --replace too, and is empty
    // when none was found.
    const SaveOutcome outcome =
        store.save_current_profile(merge->record, stored != nullptr ? key : std::string());
    // What was filled is told only once it is stored.
    if (outcome.status == SaveOutcome::Status::Saved)
        print_changes(merge->filled, changed_fields(stored != nullptr ? *stored : BidderRecord::object(),
                                                    merge->record));
    print_notice(save_outcome_notice(outcome));
    if (outcome.status != SaveOutcome::Status::Saved) {
        std::cerr << "No field was saved.\n";
        return 1;
    }
    // Prints the key the store reports, since the local key may be empty for a new profile.
    std::cout << outcome.key << "\n";
    return 0;
}

int run_profile(const ParsedArgs& parsed) {
    const fs::path data_dir = parsed.value("--data-dir").value_or("");
    const std::optional<std::string> policy_text = parsed.value("--policy");
    const std::optional<std::string> into = parsed.value("--into");
    const bool replace = parsed.has("--replace");
    const std::vector<std::string>& args = parsed.positional();
    // Refused before the store is opened, so these options are not silently ignored by another
    // command.
    if ((into || replace) && args[0] != "import")
        throw UsageError("--into and --replace go with import");
    ProfileStore store(data_dir.empty() ? ovn::data_root() : data_dir);
    const std::string& cmd = args[0];

    if (cmd == "list" && args.size() == 1) {
        // The warning does not stop the listing, and it goes to the error stream so that standard
        // output holds just the key and title lines.
        if (store.store_is_unreadable())
            std::cerr << "WARNING: " << store.db_path().string() << " cannot be read\n";
        // Kept in a named variable because the loop walks over data inside it; a temporary could
        // end before the loop does.
        const ProfileDb db = store.load_profile_db();
        for (const auto& [key, record] : db.json().items())
            std::cout << key << "\t" << title_of(record) << "\n";
        return 0;
    }
    if (cmd == "show" && args.size() == 2) {
        auto record = stored_record(store, args[1]);
        if (!record)
            return 1;
        std::cout << dump_json(*record) << "\n";
        return 0;
    }
    if (cmd == "export" && args.size() == 2) {
        auto record = stored_record(store, args[1]);
        if (!record)
            return 1;
        std::cout << bidder_profile_to_text(*record);
        return 0;
    }
    if (cmd == "import" && args.size() == 2)
        return import_text(store, args[1], into, replace);
    if (cmd == "backup" && args.size() == 2) {
        const fs::path file = store.backup_all_profiles(args[1]);
        std::cout << "All bidder profiles backed up successfully.\n\n"
                  << file.string()
                  << "\n\nFuture profile saves will also update this backup automatically.\n";
        return 0;
    }
    if (cmd == "restore" && args.size() == 2) {
        // Stays unset without --policy, so the check below can tell "not chosen" from a real
        // choice.
        std::optional<DuplicatePolicy> policy;
        if (policy_text == "replace")
            policy = DuplicatePolicy::ReplaceAll;
        if (policy_text == "keep")
            policy = DuplicatePolicy::KeepAll;
        if (policy_text == "skip")
            policy = DuplicatePolicy::SkipAll;
        // Reading the file yields a plan first; the plan is applied further down, once the
        // question of duplicates is settled.
        const RestorePlan plan = store.read_restore_file(args[1]);
        if (plan.duplicates > 0 && !policy) {
            std::cerr << "orvane-cli: " << plan.duplicates
                      << " profile(s) of the backup already exist; choose --policy "
                         "replace|keep|skip\n";
            return 2;
        }
        // The ReplaceAll fallback is reached only when the plan has no duplicates, so it does not
        // decide the fate of an existing profile.
        const RestoreReport report =
            store.apply_restore(plan, policy.value_or(DuplicatePolicy::ReplaceAll), {});
        print_notice(restore_notice(report));
        return 0;
    }
    // Also catches a known command with the wrong number of words, such as "show" without a key,
    // because each branch tests the count as well.
    throw UsageError("unknown command or wrong arguments: " + cmd);
}

// ARGS... is optional here because the count depends on the command and is checked in run_profile.
// The --policy values must match the words compared in the restore branch.
const CommandRegistrar profile_command(
    {.name = "profile",
     .summary = "bidder profile store: list, show, import, export, backup, restore",
     .synopsis = "[--data-dir DIR] COMMAND",
     .arguments = {{"COMMAND", ""}, {"ARGS...", "", false}},
     .subcommands = {{"list", "saved profiles: storage key and title"},
                   {"show KEY", "one saved record as JSON"},
                   {"import FILE [--into KEY] [--replace]",
                    "read a bidder text file into the saved profile it belongs\n"
                    "to (its PAN, GSTIN or name; KEY names another): only the\n"
                    "fields the text carries change; a new profile when none\n"
                    "is saved; --replace saves the text's record whole, so\n"
                    "fields it lacks become empty"},
                   {"export KEY", "a saved profile as bidder text"},
                   {"backup DIR", "write the permanent backup into DIR and remember DIR"},
                   {"restore FILE --policy replace|keep|skip",
                    "restore a backup; the policy decides existing profiles"}},
     .options = {{"--data-dir", "", "DIR", "folder of the profile store, default the data folder"},
                 {"--policy", "", "replace|keep|skip", "", {"replace", "keep", "skip"}},
                 {"--into", "", "KEY", ""},
                 {"--replace", "", "", ""}}},
    run_profile);

}  // namespace
}  // namespace ovn::cli
