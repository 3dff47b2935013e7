/*
 * Gives the signature tests their folders, input files and fixture bytes by passing on to the
 * shared helpers.
 */
#include "signature_files.h"

#include "fixture_doc.h"
#include "fixture_registry.h"
#include "tests/common/temp_folders.h"

namespace ovn::signatures::testing {

namespace fs = std::filesystem;

fs::path temp_dir(const std::string& name) {
    return ovn::testing::fresh_temp_folder("signatures", name);
}

fs::path write_file(const fs::path& dir, const std::string& name, std::string_view bytes) {
    const fs::path p = dir / name;
    fixtures::save_file(p, bytes);
    return p;
}

std::string fixture_bytes(const std::string& name) {
    // The table holds functions, so the fixture is built on each call.
    return fixtures::fixture_table().at(name)();
}

}  // namespace ovn::signatures::testing
