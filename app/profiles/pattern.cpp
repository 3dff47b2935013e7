/*
 * Compiles one pattern text three times: unanchored, tied to the start, and tied to both ends,
 * with (?:...) keeping alternatives a|b under the anchors.
 */
#include "app/profiles/pattern_p.h"

namespace ovn::profiles {
namespace {
unsigned flags_of(bool caseless) {
    return caseless ? ovn::Regex::None : ovn::Regex::CaseSensitive;
}
}  // namespace

Pattern::Pattern(std::string_view pattern, bool caseless)
    : any_(pattern, flags_of(caseless)),
      at_start_("\\A(?:" + std::string(pattern) + ")", flags_of(caseless)),
      whole_("\\A(?:" + std::string(pattern) + ")\\z", flags_of(caseless)) {}

}  // namespace ovn::profiles
