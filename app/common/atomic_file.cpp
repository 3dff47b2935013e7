/*
 * Replaces files through a working copy and reads them whole, using POSIX calls. A write fills and
 * flushes the copy before renaming it over the target, so a failure up to then leaves the target
 * as it was. Failures become std::system_error with the operation and path, and a small owner
 * object closes the descriptor on the way out.
 */
#include "app/common/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace ovn {
namespace {

// The error code is a parameter because cleanup between the failed call and the throw may change
// errno.
[[noreturn]] void throw_file_error(const char* op, const std::filesystem::path& path, int err) {
    throw std::system_error(err, std::generic_category(), std::string(op) + " " + path.string());
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller; the -1 left behind stops the destructor from closing it
    // again.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

void write_file_atomically(const std::filesystem::path& target, std::string_view data,
                           std::string_view suffix) {
    // The suffix is appended to the file name, so with ".tmp" the copy of a.pdf is a.pdf.tmp in
    // the same folder. rename cannot move a file between file systems.
    std::filesystem::path tmp = target;
    tmp += std::string(suffix);
    // A working file left by a killed run is replaced; one that cannot be
    // removed (another user's, in a shared folder) stops the write. The file
    // is never opened through a link nor shared with anyone's existing file.
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT)
        throw_file_error("remove", tmp, errno);
    FileDescriptor fd(
        ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        throw_file_error("open", tmp, errno);
    const char* p = data.data();
    size_t left = data.size();
    // write may accept fewer bytes than asked: if 4 of 10 are taken, the next turn offers the
    // other 6. Empty data skips the loop and produces an empty file.
    while (left > 0) {
        ssize_t n = ::write(fd.get(), p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            std::remove(tmp.c_str());
            throw_file_error("write", tmp, err);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Flushing comes before the rename so that the target name does not point at contents still
    // unwritten. close is checked too, as it can report a late write error. If fsync fails,
    // release is not reached and the destructor closes the descriptor.
    if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
        int err = errno;
        std::remove(tmp.c_str());
        throw_file_error("write", tmp, err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        std::remove(tmp.c_str());
        throw_file_error("rename", target, err);
    }
}

std::string read_whole_file(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw_file_error("open", path, errno);
    std::string out;
    char buf[1 << 16];
    // Reads until a count of zero marks the end, so the size need not be known beforehand.
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw_file_error("read", path, errno);
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// An empty file gives an empty string, which callers can tell from nullopt. Exceptions other than
// std::system_error pass through.
std::optional<std::string> try_read_whole_file(const std::filesystem::path& path) {
    try {
        return read_whole_file(path);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace ovn
