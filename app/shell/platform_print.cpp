#include "app/shell/platform_print.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace ovn::shell {
namespace {

// Exit status of the command, or -1 when it could not be started.
int run_quietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    // The client's "request id is ..." and its complaints go nowhere.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::vector<std::vector<std::string>> default_print_commands() {
    return {{"lp"}, {"lpr"}};
}

bool print_file(const std::filesystem::path& file,
                const std::vector<std::vector<std::string>>& commands) {
    for (const auto& command : commands) {
        if (command.empty())
            continue;
        std::vector<std::string> args = command;
        // An absolute path never reads as an option of the client.
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(file, ec);
        args.push_back(ec ? file.string() : absolute.string());
        const int status = run_quietly(args);
        if (status == 0)
            return true;
        if (status != -1 && status != 127)
            return false;  // the client ran and refused the file
    }
    return false;
}

}  // namespace ovn::shell
