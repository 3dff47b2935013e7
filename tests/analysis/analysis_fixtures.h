#pragma once

#include <filesystem>
#include <string>

namespace ovn::analysis::testing {

// The folder holding every registered fixture, written once per test run.
const std::filesystem::path& fixture_dir();
std::filesystem::path fixture(const std::string& name);

// A fresh empty folder for one test.
std::filesystem::path temp_dir(const std::string& name);

}  // namespace ovn::analysis::testing
