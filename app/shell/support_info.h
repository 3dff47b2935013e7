#pragma once

#include <string>

namespace ovn::shell {

// The support text put on the clipboard by the about box's "Copy Support Info":
// title, contact details, version and build, lines ended by CR LF.
std::string support_info_text();

}  // namespace ovn::shell
