#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// JSON text of the profile files: members kept in file order, two-space
// indentation, non-ASCII written as itself.
namespace ovn::profiles {

// Deeper nesting than this is refused: no profile file nests deeply, and
// writing or copying a value recurses once per level.
inline constexpr std::size_t MAX_JSON_DEPTH = 200;

// Parses a JSON document in time linear in its size (also for objects with
// very many members; a repeated member keeps its first place and its last
// value). Nothing for malformed text or nesting beyond MAX_JSON_DEPTH.
// Throws only std::bad_alloc.
std::optional<nlohmann::ordered_json> parse_json_document(std::string_view text);

// Two-space indented text; invalid UTF-8 in strings is written as U+FFFD.
std::string dump_json(const nlohmann::ordered_json& value);

}  // namespace ovn::profiles
