#pragma once

// Working folders of a test program: one root per process under the system's
// temporary folder, removed with everything in it when the program ends.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace ovn::testing {

// A fresh, empty folder `name` under the program's root "ovn-{program}-test-{pid}".
// Every call of one program must give the same `program`.
inline std::filesystem::path fresh_temp_folder(const std::string& program, const std::string& name) {
    struct Root {
        std::filesystem::path path;
        ~Root() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Root root{std::filesystem::temp_directory_path() /
                           ("ovn-" + program + "-test-" + std::to_string(::getpid()))};
    const std::filesystem::path d = root.path / name;
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

}  // namespace ovn::testing
