#pragma once

// Picture files for the signature tests, written into a folder of the test
// run that is removed when the program ends.

#include <filesystem>
#include <string>
#include <string_view>

namespace ovn::signatures::testing {

// A fresh empty folder for one test.
std::filesystem::path temp_dir(const std::string& name);

// Writes `bytes` to `dir`/`name` and returns the path.
std::filesystem::path write_file(const std::filesystem::path& dir, const std::string& name,
                                 std::string_view bytes);

// The bytes of a registered fixture.
std::string fixture_bytes(const std::string& name);

}  // namespace ovn::signatures::testing
