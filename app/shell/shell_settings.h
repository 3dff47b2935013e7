#pragma once

#include <string>
#include <string_view>

#include "app/common/build_settings.h"

// Fixed texts and the maker's endpoints. The endpoints and contact details are
// build settings (see the top CMakeLists.txt); everything here is read-only.
namespace ovn::shell {

// Address without its "scheme://" part, as shown in link texts.
constexpr std::string_view without_scheme(std::string_view url) {
    const auto pos = url.find("://");
    return pos == std::string_view::npos ? url : url.substr(pos + 3);
}

inline constexpr std::string_view APP = ORVANE_APP_NAME;
inline constexpr std::string_view VERSION = ORVANE_VERSION;
inline constexpr std::string_view BUILD_STAMP = ORVANE_BUILD_STAMP;

// The line that names the product line, in the header, the splash and the about box.
inline constexpr std::string_view PRODUCT_LINE = "LSK Technical Bid Preparation Suite";
inline constexpr std::string_view TAGLINE = "Reliable \u2022 Secure \u2022 Perfect";

inline constexpr std::string_view OVN_WEBSITE_URL = ORVANE_WEBSITE_URL;
inline constexpr std::string_view OVN_WEBSITE_LABEL = without_scheme(OVN_WEBSITE_URL);
inline constexpr std::string_view OVN_TENDER_MONITOR_URL = ORVANE_TENDER_LIST_URL;
inline constexpr std::string_view OVN_TENDER_MONITOR_LABEL = without_scheme(OVN_TENDER_MONITOR_URL);
inline constexpr std::string_view OVN_DOWNLOAD_URL = ORVANE_DOWNLOAD_URL;
inline constexpr std::string_view OVN_DOWNLOAD_LABEL = without_scheme(OVN_DOWNLOAD_URL);
inline constexpr std::string_view OVN_VERSION_CHECK_URL = ORVANE_UPDATE_URL;

inline constexpr std::string_view OVN_CONTACT_NAME = ORVANE_SUPPORT_CONTACT;
inline constexpr std::string_view OVN_CONTACT_MOBILE = ORVANE_SUPPORT_PHONE;
inline constexpr std::string_view OVN_CONTACT_EMAIL = ORVANE_SUPPORT_EMAIL;

// "Orvane By OVN v2.4.48": the main window's and the splash's title.
std::string window_title();

// The messaging deep link for a phone number: its digits after the service's address.
std::string messaging_link(std::string_view phone);

// "mailto:" form of an e-mail address.
std::string mail_link(std::string_view address);

}  // namespace ovn::shell
