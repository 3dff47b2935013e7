#include "launcher/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ovn::launcher {
namespace {

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

std::optional<std::string> find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return std::nullopt;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        // Only absolute folders: a relative one would depend on where the
        // launcher was started from.
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate = dir + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Runs a dialog program with its output on the null device and `input` on its
// standard input, and waits for it to be dismissed.
void run_dialog(const std::string& program, const std::vector<std::string>& args,
                std::string_view input) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipe_fds[0], 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipe_fds[0]);
    if (err == 0) {
        // A message box text is short; the pipe holds it without blocking.
        while (!input.empty()) {
            const ssize_t n = ::write(pipe_fds[1], input.data(), input.size());
            if (n <= 0)
                break;
            input.remove_prefix(static_cast<size_t>(n));
        }
    }
    ::close(pipe_fds[1]);
    if (err != 0)
        return;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Shows the box with the first dialog program found. False when a desktop
// session is there but none of the programs is.
bool show_desktop_dialog(const std::string& title, const std::string& text) {
    if (!is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY"))
        return true;
    if (auto zenity = find_on_path("zenity")) {
        run_dialog(*zenity, {"zenity", "--error", "--no-markup", "--title", title, "--text", text},
                   {});
    } else if (auto kdialog = find_on_path("kdialog")) {
        run_dialog(*kdialog, {"kdialog", "--title", title, "--error", text}, {});
    } else if (auto xmessage = find_on_path("xmessage")) {
        // The text goes through standard input so that it is never read as options.
        run_dialog(*xmessage,
                   {"xmessage", "-title", title, "-center", "-buttons", "OK", "-file", "-"}, text);
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path self_program_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw std::system_error(ec, "readlink /proc/self/exe");
    return path;
}

void show_error_box(std::string_view title, std::string_view text) {
    const std::string shown =
        text.find('\0') == std::string_view::npos ? std::string(text) : std::string();
    const std::string line = std::string(title) + ": " + shown + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (!show_desktop_dialog(std::string(title), shown)) {
        // Started from a desktop, the message would otherwise go unseen; the
        // README says which package brings a dialog program.
        std::fputs(NO_DIALOG_PROGRAM_TEXT, stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

}  // namespace ovn::launcher
