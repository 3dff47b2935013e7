#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The quiet check for a newer published version. Everything here is free of
// any window; the GUI runs `check_for_update` on a worker and shows the offer.
namespace ovn::shell {

using VersionTuple = std::vector<std::uint64_t>;

// The first four runs of decimal digits of `version`, as integers; (0) when
// there is none. A run too large for 64 bits counts as the largest value.
VersionTuple version_tuple(std::string_view version);

// True when `candidate` is a newer version than `running` (tuples compared
// element by element, a longer tuple beating its own prefix).
bool version_is_newer(std::string_view candidate, std::string_view running);

struct UpdateOffer {
    std::string latest_version;
    std::string url;  // page to open for that version
};

// Reads the version file's reply. Returns an offer only when its "version" is
// newer than `running_version`. The page is the reply's "url" when that is an
// http(s) address, else `download_url`. Never throws.
std::optional<UpdateOffer> read_version_reply(std::string_view body,
                                              std::string_view running_version,
                                              std::string_view download_url);

struct UpdateCheckSettings {
    std::string version_file_url;
    std::string running_version;
    std::string download_url;
    std::chrono::milliseconds timeout{6000};
    std::size_t max_reply_bytes = 64 * 1024;  // a version file is a few bytes
    std::string ca_file;  // certificates to trust for https (PEM); empty: the system's
};

// The settings of this build: the maker's version file, this version, 6 s.
UpdateCheckSettings default_update_check_settings();

// The whole check: fetch the version file with User-Agent "Orvane/<version>"
// and read it. Nothing on any failure. Blocking; run it on a worker thread.
std::optional<UpdateOffer> check_for_update(const UpdateCheckSettings& settings);

}  // namespace ovn::shell
