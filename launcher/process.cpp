#include "launcher/process.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace ovn::launcher {
namespace {

struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

std::vector<char*> c_strings(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (const auto& s : strings)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

std::string start_error(const std::filesystem::path& program, int err) {
    return "start " + program.string() + ": " + std::strerror(err);
}

}  // namespace

ProcessOutcome run_and_wait(const std::filesystem::path& program,
                            const std::vector<std::string>& args,
                            const std::filesystem::path& working_dir,
                            const std::vector<std::string>& env) {
    FileActions fa;
    int err = posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
    if (err == 0)
        err = posix_spawn_file_actions_addopen(&fa.actions, 1, "/dev/null", O_WRONLY, 0);
    if (err == 0)
        err = posix_spawn_file_actions_adddup2(&fa.actions, 1, 2);
    if (err == 0)
        err = posix_spawn_file_actions_addchdir_np(&fa.actions, working_dir.c_str());
    if (err != 0)
        return {false, start_error(program, err)};

    auto argv = c_strings(args);
    auto envp = c_strings(env);
    pid_t pid = 0;
    err = posix_spawn(&pid, program.c_str(), &fa.actions, nullptr, argv.data(), envp.data());
    if (err != 0)
        return {false, start_error(program, err)};

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return {false, std::string("wait: ") + std::strerror(errno)};
    }
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == 0)
            return {true, {}};
        return {false, "exit status " + std::to_string(code)};
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        return {false, "signal " + std::to_string(sig) + ": " + strsignal(sig)};
    }
    return {false, "exit status " + std::to_string(status)};
}

}  // namespace ovn::launcher
