/*
 * Picks the launcher's options out of the argument list by independent searches, so their order
 * does not matter and unknown arguments are ignored.
 */
#include "launcher/options.h"

namespace ovn::launcher {

std::string option_value(const std::vector<std::string>& args, std::string_view name) {
    // The bound skips a name in last place. For "--out --diagnostic runtime", out becomes
    // "--diagnostic" and diagnostic still becomes "runtime".
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name)
            return args[i + 1];
    }
    return {};
}

LauncherOptions parse_launcher_options(const std::vector<std::string>& args) {
    return LauncherOptions{option_value(args, "--ovn-security"), option_value(args, "--diagnostic"),
                           option_value(args, "--out")};
}

}  // namespace ovn::launcher
