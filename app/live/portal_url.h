#pragma once

#include <string>
#include <string_view>

namespace ovn::live {

// `href` made absolute against `base` (RFC 3986 resolution). An href that
// cannot be resolved is given back unchanged. Never throws.
std::string absolute_url(const std::string& base, const std::string& href);

// True when `url` is an http(s) address on the host and port of `portal`
// (letter case aside), and not plain http when the portal is https. Never throws.
bool is_portal_address(const std::string& url, const std::string& portal);

// Percent-encoding with only letters, digits and "_.-~" left as they are.
std::string percent_encode(std::string_view value);

}  // namespace ovn::live
