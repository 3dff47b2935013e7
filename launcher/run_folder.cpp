#include "launcher/run_folder.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ovn::launcher {
namespace {

std::uint32_t random_number() {
    std::uint32_t value = 0;
    if (::getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value))
        return value;
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}

[[noreturn]] void throw_file_error(const char* op, const std::filesystem::path& path, int err) {
    throw std::system_error(err, std::generic_category(), std::string(op) + " " + path.string());
}

bool is_noexec(const std::filesystem::path& dir) {
    struct statvfs fs {};
    return ::statvfs(dir.c_str(), &fs) == 0 && (fs.f_flag & ST_NOEXEC) != 0;
}

// Where the run folder goes. The loader maps the application from there, which
// a folder mounted noexec refuses ("exit status 127"), so such a temporary
// folder is passed over for the user's runtime folder.
std::filesystem::path run_folder_parent() {
    // The system's temporary folder: TMPDIR when set, else /tmp. Not checked
    // beforehand, so a missing one fails in mkdir with its path named.
    const char* tmpdir = std::getenv("TMPDIR");
    // Made absolute: the application is started inside the folder with its
    // full path as argument.
    const std::filesystem::path temp = std::filesystem::absolute(
        tmpdir != nullptr && *tmpdir != '\0' ? std::filesystem::path(tmpdir) : "/tmp");
    if (!is_noexec(temp))
        return temp;
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (runtime_dir != nullptr && runtime_dir[0] == '/') {
        struct stat st {};
        const std::filesystem::path fallback = runtime_dir;
        if (::stat(fallback.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !is_noexec(fallback))
            return fallback;
    }
    throw std::runtime_error(temp.string() + " does not allow programs to run (mounted noexec) " +
                             "and XDG_RUNTIME_DIR names no folder that does. Set TMPDIR to a " +
                             "folder where programs may run.");
}

}  // namespace

RunFolder::RunFolder() {
    const std::filesystem::path temp = run_folder_parent();
    // mkdir fails on an existing name, so a folder is never shared; try again
    // with another number on a clash.
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path candidate =
            temp / (RUN_FOLDER_PREFIX + std::to_string(random_number()));
        if (::mkdir(candidate.c_str(), 0700) == 0) {
            path_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST || attempt >= 10000)
            throw_file_error("mkdir", candidate, errno);
    }
}

RunFolder::~RunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_private_file(const std::filesystem::path& path, std::string_view data) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw_file_error("open", path, errno);
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw_file_error("write", path, err);
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    if (::close(fd) != 0)
        throw_file_error("close", path, errno);
}

}  // namespace ovn::launcher
