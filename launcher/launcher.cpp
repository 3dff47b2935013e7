/*
 * Verifies the package, then either answers a status request or starts the application in a
 * temporary run folder and waits for it to end. Nothing from the package is started until
 * verification has passed. Results go to a status document when a security or diagnostic option is
 * given, and otherwise failures appear in an error box. The run folder object must outlive the
 * application, which is started from a file inside it.
 */
#include "launcher/launcher.h"

#include <exception>
#include <optional>
#include <string_view>

#include "app/common/build_settings.h"
#include "launcher/environment.h"
#include "launcher/integrity.h"
#include "launcher/options.h"
#include "launcher/platform.h"
#include "launcher/process.h"
#include "launcher/run_folder.h"
#include "launcher/runtime.h"
#include "launcher/status_document.h"

namespace ovn::launcher {
namespace {

// Only a view is made, so the bytes must outlive it; char access to unsigned char data is allowed
// by the aliasing rules.
std::string_view as_text(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void show_error(std::string_view text) {
    show_error_box(error_box_title(), text);
}

// The variables the launcher hands to the application, replacing inherited
// ones of the same name whatever their letter case.
std::vector<EnvironmentVariable> launcher_variables(const std::filesystem::path& package_dir,
                                                    const std::filesystem::path& runtime_dir) {
    // The inherited LD_LIBRARY_PATH is replaced rather than extended, so library folders set by
    // the user's session are not searched through it.
    return {
        {"OVN_LOW_RAM_MODE", "1"},
        {"OVN_ASSET_DIR", (package_dir / "assets").string()},
        {"LD_LIBRARY_PATH", runtime_dir.string()},
        {"QT_PLUGIN_PATH", (runtime_dir / "plugins").string()},
    };
}

int run_application(const LauncherOptions& options, const Payload& payload,
                    const std::filesystem::path& package_dir) {
    const auto interpreter = find_runtime(package_dir);
    if (!interpreter) {
        show_error(RUNTIME_MISSING_TEXT);
        return 1;
    }
    // The optional lets construction happen inside the try block while the folder lives on until
    // the function returns.
    std::optional<RunFolder> run_folder;
    try {
        run_folder.emplace();
    } catch (const std::exception& e) {
        show_error(e.what());
        return 1;
    }
    // From here on the run folder goes away with `run_folder` on every way out.
    const std::filesystem::path app_path = run_folder->path() / PAYLOAD_APP_FILE;
    try {
        write_private_file(app_path, as_text(payload.app));
    } catch (const std::exception& e) {
        show_error(e.what());
        return 0;
    }
    // The first element is the child's argv[0], by convention the program itself; the interpreter
    // then gets the application file as its first real argument.
    std::vector<std::string> args = {interpreter->string(), app_path.string()};
    if (options.diagnostic == "runtime")
        args.push_back(SELF_TEST_ARGUMENT);
    const auto env = build_environment(current_environment(),
                                       launcher_variables(package_dir, interpreter->parent_path()));

    // This blocks until the child has ended, which keeps its working directory in place while it
    // runs.
    const ProcessOutcome outcome = run_and_wait(*interpreter, args, run_folder->path(), env);
    // Any non-empty diagnostic value selects the status document, but only "runtime" adds the
    // self-test argument above.
    if (!options.diagnostic.empty()) {
        write_status_document(options.out, outcome.ok,
                              outcome.ok ? SELF_TEST_PASS_TEXT : outcome.failure);
    } else if (!outcome.ok) {
        show_error(APPLICATION_STOPPED_PREFIX + outcome.failure);
    }
    return 0;
}

}  // namespace

std::string error_box_title() {
    return std::string(ORVANE_APP_NAME) + " v" + ORVANE_VERSION;
}

int run_launcher(const std::vector<std::string>& args, const Payload& payload) {
    const LauncherOptions options = parse_launcher_options(args);

    std::filesystem::path self;
    IntegrityResult check;
    // If finding the program path throws, self stays empty, but check is then a failure, so the
    // later uses of self are not reached.
    try {
        self = self_program_path();
        check = verify_integrity(self.parent_path(), self.filename().string(),
                                 as_text(payload.public_key));
    } catch (const std::exception& e) {
        check = {false, e.what()};
    }
    if (!check.ok) {
        // A failed check is reported before the security action is looked at, so even an unknown
        // action gets the integrity message here.
        if (!options.security.empty() || !options.diagnostic.empty()) {
            write_status_document(options.out, false, check.message);
        } else {
            show_error(check.message);
        }
        return 1;
    }

    // The security option wins over the diagnostic one: when both are set, the application is not
    // started.
    if (!options.security.empty()) {
        const bool known = options.security == "integrity-status";
        write_status_document(options.out, known,
                              known ? INTEGRITY_PASS_TEXT : UNKNOWN_ACTION_TEXT);
        return known ? 0 : 1;
    }
    return run_application(options, payload, self.parent_path());
}

}  // namespace ovn::launcher
