// Stand-in application for launcher tests. Written into the run folder by a
// test launcher and started through the package's runtime, it records what it
// was given to the file named by OVN_TEST_RECORD, then ends the way
// OVN_TEST_EXIT_STATUS or OVN_TEST_SIGNAL ask, or waits to be killed when
// OVN_TEST_WAIT is set.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string mode_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
    return text;
}

bool is_null_device(int fd) {
    struct stat open_file {};
    struct stat null_device {};
    return ::fstat(fd, &open_file) == 0 && ::stat("/dev/null", &null_device) == 0 &&
           S_ISCHR(open_file.st_mode) && open_file.st_rdev == null_device.st_rdev;
}

}  // namespace

int main(int argc, char** argv) {
    nlohmann::json record;
    record["args"] = nlohmann::json::array();
    for (int i = 0; i < argc; ++i)
        record["args"].push_back(argv[i]);
    record["env"] = nlohmann::json::array();
    for (char** p = environ; *p != nullptr; ++p)
        record["env"].push_back(*p);
    const auto cwd = std::filesystem::current_path();
    record["cwd"] = cwd.string();
    record["cwd_mode"] = mode_of(cwd);
    record["app_mode"] = mode_of(argv[0]);
    record["stdin_is_null"] = is_null_device(0);
    record["stdout_is_null"] = is_null_device(1);
    record["stderr_is_null"] = is_null_device(2);
    record["run_folder"] = nlohmann::json::array();
    for (const auto& entry : std::filesystem::directory_iterator(cwd))
        record["run_folder"].push_back(entry.path().filename().string());

    if (const char* out = std::getenv("OVN_TEST_RECORD")) {
        std::ofstream(out) << record.dump(2);
    }
    if (std::getenv("OVN_TEST_WAIT") != nullptr) {
        for (;;)
            ::pause();
    }
    if (const char* sig = std::getenv("OVN_TEST_SIGNAL")) {
        std::signal(std::atoi(sig), SIG_DFL);
        std::raise(std::atoi(sig));
    }
    const char* status = std::getenv("OVN_TEST_EXIT_STATUS");
    return status != nullptr ? std::atoi(status) : 0;
}
