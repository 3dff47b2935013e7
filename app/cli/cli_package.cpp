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

constexpr const char* USAGE =
    "usage: orvane-cli package verify DIR [LAUNCHER_NAME]\n"
    "  checks the package folder DIR against its signed manifest as the launcher does\n"
    "  (LAUNCHER_NAME: the launcher's file name in DIR, default orvane) and prints the\n"
    "  status document\n";

int package_command(const std::vector<std::string>& args) {
    if (args.size() < 2 || args.size() > 3 || args[0] != "verify") {
        std::cerr << USAGE;
        return 2;
    }
    const std::string_view key(
        reinterpret_cast<const char*>(ovn_package_public_key),
        static_cast<size_t>(ovn_package_public_key_end - ovn_package_public_key));
    const std::string launcher_name = args.size() == 3 ? args[2] : DEFAULT_LAUNCHER_NAME;
    const auto result = launcher::verify_integrity(args[1], launcher_name, key);
    launcher::write_status_document({}, result.ok,
                                    result.ok ? launcher::INTEGRITY_PASS_TEXT : result.message);
    return result.ok ? 0 : 1;
}

const CommandRegistrar package_registrar(
    "package", "verify DIR [LAUNCHER_NAME]: check a package folder's signed manifest", USAGE,
    package_command);

}  // namespace
}  // namespace ovn::cli
