/*
 * Builds the environment of a child process as a list of strings: one function copies the calling
 * process's entries, the other filters such a list by name and appends the replacements.
 */
#include "launcher/environment.h"

#include <algorithm>
#include <cctype>

extern char** environ;

namespace ovn::launcher {
namespace {

std::string upper(std::string s) {
    // The lambda takes unsigned char because toupper is undefined for negative char values, which
    // bytes above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

std::vector<std::string> build_environment(const std::vector<std::string>& inherited,
                                           const std::vector<EnvironmentVariable>& variables) {
    std::vector<std::string> replaced;
    for (const auto& [name, value] : variables)
        replaced.push_back(upper(name));
    std::vector<std::string> env;
    for (const auto& entry : inherited) {
        // Without a "=", find gives npos and the whole entry counts as the name. With
        // LD_LIBRARY_PATH among the variables, an inherited "Ld_Library_Path=/x" is dropped too.
        const std::string name = entry.substr(0, entry.find('='));
        if (!name.empty() &&
            std::find(replaced.begin(), replaced.end(), upper(name)) != replaced.end()) {
            continue;
        }
        env.push_back(entry);
    }
    for (const auto& [name, value] : variables)
        env.push_back(name + "=" + value);
    return env;
}

std::vector<std::string> current_environment() {
    std::vector<std::string> env;
    // environ itself can be null, for instance after clearenv, hence the first test.
    for (char** p = environ; p != nullptr && *p != nullptr; ++p)
        env.emplace_back(*p);
    return env;
}

}  // namespace ovn::launcher
