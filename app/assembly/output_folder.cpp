/*
 * Tests an output folder by using it: the folder is made, a small file is written and flushed
 * there, and the disk's free space is read. throw_if_output_fault repeats that test after a failed
 * write, to tell the folder's fault from the file's own. sync_to_disk reports its failures with
 * the same OutputWriteError.
 */
#include "app/assembly/output_folder.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "app/assembly/bid_error.h"
#include "app/assembly/size_control.h"

namespace ovn::assembly {
namespace {

namespace fs = std::filesystem;

std::string cannot_write(const fs::path& folder, int err) {
    return "The output folder " + folder.string() + " cannot be written (" +
           std::generic_category().message(err) + "). Choose another output folder.";
}

}  // namespace

std::string output_folder_problem(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
        return "The output folder " + folder.string() + " cannot be created (" +
               (ec ? ec.message() : std::string("a file of that name is in the way")) +
               "). Choose another output folder.";
    // The process ID keeps two running programs from sharing a probe file; O_EXCL makes the open
    // fail if the name exists.
    const fs::path probe = folder / (".ovn_write_check_" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return cannot_write(folder, errno);
    const char block[4096] = {};
    // The whole block must be taken, and fsync is part of the test because a full disk may show
    // only at the flush.
    const bool written = ::write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block) &&
                         ::fsync(fd) == 0;
    // Saved before close and unlink, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!written)
        return cannot_write(folder, err);
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) == 0) {
        // For example, 10,000 free blocks of 4,096 bytes are 40,960,000 bytes, below the limit of
        // 67,108,864, so the folder is refused.
        const auto free_bytes = static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
        if (free_bytes < MIN_FREE_OUTPUT_BYTES)
            return "The disk holding the output folder " + folder.string() + " is full (" +
                   mb(static_cast<double>(free_bytes)) + " MB free). Free some space or choose "
                   "another output folder.";
    }
    return {};
}

void throw_if_output_fault(const fs::path& file, const std::string& failure) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string problem = output_folder_problem(folder);
    if (!problem.empty())
        throw OutputWriteError("Could not write " + file.string() + ": " + failure + ". " + problem);
}

void sync_to_disk(const fs::path& file) {
    // Reading access is enough: fsync flushes the file's data whichever descriptor wrote it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fsync(fd) != 0)
            err = errno;
        ::close(fd);
    }
    if (err != 0)
        throw OutputWriteError("Could not write " + file.string() + ": " +
                               std::generic_category().message(err) + ".");
}

}  // namespace ovn::assembly
