#include "signature_files.h"

#include <unistd.h>

#include "fixture_doc.h"
#include "fixture_registry.h"

namespace ovn::signatures::testing {
namespace {

namespace fs = std::filesystem;

fs::path run_root() {
    return fs::temp_directory_path() / ("ovn-signatures-test-" + std::to_string(::getpid()));
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(run_root(), ec);
    }
} cleanup;

}  // namespace

fs::path temp_dir(const std::string& name) {
    const fs::path d = run_root() / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

fs::path write_file(const fs::path& dir, const std::string& name, std::string_view bytes) {
    const fs::path p = dir / name;
    fixtures::save_file(p, bytes);
    return p;
}

std::string fixture_bytes(const std::string& name) {
    return fixtures::fixture_table().at(name)();
}

}  // namespace ovn::signatures::testing
