/*
 * Gives the analysis tests a scratch tree in the temporary folder, named by process id so that
 * test processes running side by side stay apart. Fixtures are generated on first request and then
 * reused, and the static cleanup object deletes the tree at normal exit.
 */
#include "analysis_fixtures.h"

#include <unistd.h>

#include <stdexcept>

#include "fixture_doc.h"
#include "fixture_registry.h"

namespace ovn::analysis::testing {

namespace fs = std::filesystem;

namespace {

fs::path run_root() {
    return fs::temp_directory_path() / ("ovn-analysis-test-" + std::to_string(getpid()));
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(run_root(), ec);
    }
} cleanup;

}  // namespace

const fs::path& fixture_dir() {
    static const fs::path dir = [] {
        fs::path d = run_root() / "fixtures";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

fs::path fixture(const std::string& name) {
    const fs::path p = fixture_dir() / name;
    if (!fs::exists(p)) {
        auto it = ovn::fixtures::fixture_table().find(name);
        if (it == ovn::fixtures::fixture_table().end())
            throw std::runtime_error("no fixture named " + name);
        ovn::fixtures::save_file(p, it->second());
    }
    return p;
}

// A second call with the same name deletes what the first caller put there, so files needed
// together belong in one call's folder.
fs::path temp_dir(const std::string& name) {
    fs::path d = run_root() / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

}  // namespace ovn::analysis::testing
