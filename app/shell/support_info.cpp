/*
 * Builds a fixed block of contact and version lines from the settings constants and joins them
 * into one string.
 */
#include "app/shell/support_info.h"

#include <algorithm>
#include <cctype>

#include "app/shell/shell_settings.h"

namespace ovn::shell {

std::string support_info_text() {
    std::string website(OVN_WEBSITE_LABEL);
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold for a non-ASCII byte.
    std::transform(website.begin(), website.end(), website.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::string lines[] = {
        std::string(APP) + " - Support Contact",
        "",
        std::string(OVN_CONTACT_NAME),
        "Mobile / WhatsApp: " + std::string(OVN_CONTACT_MOBILE),
        "Email: " + std::string(OVN_CONTACT_EMAIL),
        "Website: " + website,
        "All Tender List: " + std::string(OVN_TENDER_MONITOR_LABEL),
        "Download Latest Version: " + std::string(OVN_DOWNLOAD_LABEL),
        "Version: " + std::string(VERSION) + "   Build: " + std::string(BUILD_STAMP),
    };
    std::string text;
    // The last line gets its CR LF too.
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace ovn::shell
