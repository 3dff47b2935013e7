/*
 * Builds signed launcher packages in a directory and runs the launcher from them in a controlled
 * environment. make_package lays out the files and signs them, and write_signed_manifest can then
 * put another manifest with a valid signature in their place. LauncherRun keeps the environment
 * and private folders for one launcher; each run goes through run_process, which waits for the
 * child and returns its exit status and captured output. After a run, record reads the JSON file
 * named by OVN_TEST_RECORD, and run_folders_left lists matching entries still in the temporary
 * folder.
 */
#include "tests/launcher/package_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/base64.h"
#include "launcher/launcher.h"
#include "launcher/runtime.h"
#include "tools/package_signing.h"

namespace ovn::test {
namespace {

// The dynamic loader of this very program, found through its PT_INTERP entry:
// the same loader the packaged test application needs.
std::filesystem::path own_loader() {
    std::string found;
    // The main program is visited first, and returning 1 ends the walk at the first PT_INTERP
    // entry, before any library is considered. p_vaddr is relative to the load address, so
    // dlpi_addr must be added to reach the path in memory.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_INTERP) {
                    *static_cast<std::string*>(data) =
                        reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                    return 1;
                }
            }
            return 0;
        },
        &found);
    // A statically linked program has no such entry.
    if (found.empty())
        throw std::runtime_error("no program interpreter");
    return found;
}

std::string key_or_default(const std::string& key) {
    return key.empty() ? test_private_key() : key;
}

}  // namespace

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs this writable string, which
    // afterwards holds the real name.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ovn_launcher_test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without a filesystem exception, which would
    // end the program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& data) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    // A failed open also shows up here, since the stream stays in its failed state.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string test_private_key() {
    return read_file(OVN_TEST_PRIVATE_KEY);
}

void make_package(const std::filesystem::path& dir, const PackageOptions& options) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    fs::copy_file(options.launcher_program, dir / options.launcher_name,
                  fs::copy_options::overwrite_existing);
    if (!options.runtime_folder.empty()) {
        fs::create_directories(dir / options.runtime_folder);
        fs::copy_file(own_loader(), dir / options.runtime_folder / launcher::RUNTIME_INTERPRETER,
                      fs::copy_options::overwrite_existing);
    }
    write_file(dir / "assets" / "logo_header.png", "not really a picture\n");
    write_file(dir / "build.txt", "test build\n");
    // Signing comes last so that it works on the finished directory.
    sign_package(dir, options.private_key);
}

void sign_package(const std::filesystem::path& dir, const std::string& private_key) {
    packaging::sign_package(dir, key_or_default(private_key));
}

void write_signed_manifest(const std::filesystem::path& dir, const std::string& manifest,
                           const std::string& private_key) {
    // The signature covers exactly these bytes, and the manifest is not compared with the package,
    // so a test can sign one that does not match its files.
    const std::string signature = packaging::sign_bytes(key_or_default(private_key), manifest);
    write_file(dir / "integrity_manifest.json", manifest);
    write_file(dir / "integrity_manifest.sig", launcher::encode_base64(signature) + "\n");
}

ProcessResult run_process(const std::filesystem::path& program,
                          const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const std::filesystem::path& cwd) {
    TempDir capture;
    const auto out_path = capture.path() / "out";
    const auto err_path = capture.path() / "err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child performs these actions in the order added and starts the program after them, so a
    // relative program path is resolved from cwd. Output goes to files, so a child that writes a
    // lot cannot block on a full pipe.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::vector<std::string> all = {program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in all, which must not change before the spawn.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_copy = env;
    std::vector<char*> envp;
    for (auto& e : env_copy)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (err != 0)
        throw std::runtime_error("cannot start " + program.string());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    ProcessResult result;
    // A child ended by a signal has no exit status and gives -1.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

LauncherRun::LauncherRun(std::filesystem::path package_dir, std::string launcher_name)
    : program_(package_dir / launcher_name), record_path_(work_.path() / "record.json") {
    // This is the child's whole environment; nothing else is inherited from the test process.
    // TMPDIR has a folder of its own, so run_folders_left does not see the record or HOME files.
    env = {"PATH=/usr/bin:/bin", "HOME=" + work_.path().string(), "TMPDIR=" + tmp_.path().string(),
           "OVN_TEST_RECORD=" + record_path_.string()};
    // Sanitizer builds: keep their settings in the launcher and the application.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    }
}

void LauncherRun::set_env(const std::string& name, const std::string& value) {
    const std::string prefix = name + "=";
    // The "=" in the prefix makes the whole name match: setting OVN_TEST leaves OVN_TEST_RECORD
    // alone.
    std::erase_if(env, [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    env.push_back(prefix + value);
}

ProcessResult LauncherRun::run(const std::vector<std::string>& args) {
    // Without this, record could return the result of an earlier run when the application never
    // started.
    std::filesystem::remove(record_path_);
    return run_process(program_, args, env, work_.path());
}

nlohmann::json LauncherRun::record() const {
    // No record file gives a JSON null, while malformed content makes parse throw.
    if (!std::filesystem::exists(record_path_))
        return nullptr;
    return nlohmann::json::parse(read_file(record_path_));
}

std::vector<std::filesystem::path> LauncherRun::run_folders_left() const {
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.path())) {
        if (entry.path().filename().string().rfind("OVN_Orvane_2445_", 0) == 0)
            left.push_back(entry.path());
    }
    return left;
}

std::string error_box_line(const std::string& text) {
    return std::string(ERROR_BOX_TITLE) + ": " + text + "\n";
}

}  // namespace ovn::test
