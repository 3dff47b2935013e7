#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ovn::test {

// A temporary folder removed with everything in it at the end of its scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& data);

// The private key the test launchers' public key belongs to.
std::string test_private_key();

// A package folder: the launcher program under `launcher_name`, "runtime" with
// the dynamic loader, "assets", "build.txt", signed with `private_key`.
struct PackageOptions {
    std::string launcher_program = OVN_TEST_LAUNCHER;
    std::string launcher_name = "orvane";
    std::string runtime_folder = "runtime";  // empty: no runtime at all
    std::string private_key;                 // empty: the test key
};
void make_package(const std::filesystem::path& dir, const PackageOptions& options = {});

// Re-signs the package's current files (after a test changed some).
void sign_package(const std::filesystem::path& dir, const std::string& private_key = {});

// Writes `manifest` verbatim and the Base64 text of its signature.
void write_signed_manifest(const std::filesystem::path& dir, const std::string& manifest,
                           const std::string& private_key = {});

// Result of a finished process.
struct ProcessResult {
    int exit_status = -1;  // -1: did not end normally
    std::string out;
    std::string err;
};

// Runs `program` with `args` (without argv[0]) and exactly `env`, in `cwd`,
// capturing standard output and error.
ProcessResult run_process(const std::filesystem::path& program,
                          const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const std::filesystem::path& cwd);

// A launcher run with a controlled environment: TMPDIR is a private folder so
// that run folders can be watched, no desktop session, the recorder's output
// file set.
class LauncherRun {
public:
    explicit LauncherRun(std::filesystem::path package_dir, std::string launcher_name = "orvane");

    std::vector<std::string> env;  // the launcher's whole environment
    void set_env(const std::string& name, const std::string& value);

    ProcessResult run(const std::vector<std::string>& args);

    // What the stand-in application recorded; null when it did not run.
    nlohmann::json record() const;
    std::vector<std::filesystem::path> run_folders_left() const;
    const std::filesystem::path& temp_dir() const { return tmp_.path(); }
    const std::filesystem::path& work_dir() const { return work_.path(); }

private:
    std::filesystem::path program_;
    TempDir tmp_;
    TempDir work_;
    std::filesystem::path record_path_;
};

// The title of the launcher's error boxes: the application title, a blank,
// "v" and the version.
constexpr const char* ERROR_BOX_TITLE = "Orvane By OVN v2.4.48";

// The line the launcher writes to standard error for an error box.
std::string error_box_line(const std::string& text);

}  // namespace ovn::test
