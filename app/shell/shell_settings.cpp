/*
 * Composes the title and the link texts from their parts.
 */
#include "app/shell/shell_settings.h"

#include <cctype>

namespace ovn::shell {

std::string window_title() {
    std::string t(APP);
    t += " v";
    t += VERSION;
    return t;
}

std::string messaging_link(std::string_view phone) {
    std::string digits;
    for (const char c : phone) {
        // "+12 34-5" becomes "12345". The cast is needed because isdigit() is undefined for
        // negative char values.
        if (std::isdigit(static_cast<unsigned char>(c)) != 0)
            digits += c;
    }
    return "https://wa.me/" + digits;
}

std::string mail_link(std::string_view address) {
    return "mailto:" + std::string(address);
}

}  // namespace ovn::shell
