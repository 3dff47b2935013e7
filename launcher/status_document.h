#pragma once

#include <string>
#include <string_view>

namespace ovn::launcher {

// The status document: compact JSON {"message":...,"ok":...}. "<", ">", "&",
// U+2028 and U+2029 are escaped, every byte that is not valid UTF-8 becomes
// \ufffd. Never throws (other than std::bad_alloc).
std::string status_document(bool ok, std::string_view message);

// Writes the status document to `out_path` (created or truncated, mode 0600, no
// line end; failures ignored) or, when `out_path` is empty, to standard output
// followed by one line feed.
void write_status_document(const std::string& out_path, bool ok, std::string_view message);

}  // namespace ovn::launcher
