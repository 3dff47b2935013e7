// orvane-cli package verify DIR [LAUNCHER_NAME]: the launcher's package check
// on a package folder, answered with the same status document and exit status
// as "orvane --ovn-security integrity-status" run from that folder.
#include <iostream>
#include <string_view>

#include "app/cli/command_registry.h"
#include "launcher/integrity.h"
#include "launcher/launcher.h"
#include "launcher/status_document.h"

extern "C" {
extern const unsigned char ovn_package_public_key[];
extern const unsigned char ovn_package_public_key_end[];
}

namespace ovn::cli {
namespace {

// The launcher's file name in a package made by tools/make-package.sh.
constexpr const char* DEFAULT_LAUNCHER_NAME = "orvane";

int package_command(const ParsedArgs& args) {
    if (args[0] != "verify")
        throw UsageError("unknown action " + args[0]);
    const std::string_view key(
        reinterpret_cast<const char*>(ovn_package_public_key),
        static_cast<size_t>(ovn_package_public_key_end - ovn_package_public_key));
    const std::string launcher_name = args.count() == 3 ? args[2] : DEFAULT_LAUNCHER_NAME;
    const auto result = launcher::verify_integrity(args[1], launcher_name, key);
    launcher::write_status_document({}, result.ok,
                                    result.ok ? launcher::INTEGRITY_PASS_TEXT : result.message);
    return result.ok ? 0 : 1;
}

const CommandRegistrar package_registrar(
    {.name = "package",
     .summary = "verify DIR [LAUNCHER_NAME]: check a package folder's signed manifest",
     .synopsis = "verify DIR [LAUNCHER_NAME]",
     .arguments = {{"verify", ""},
                   {"DIR", "the package folder, checked against its signed manifest as the\n"
                           "launcher does; the status document is printed"},
                   {"LAUNCHER_NAME", "the launcher's file name in DIR, default orvane", false}}},
    package_command);

}  // namespace
}  // namespace ovn::cli
