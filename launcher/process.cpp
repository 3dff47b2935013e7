/*
 * Starts a program with posix_spawn, waits for it and turns its end into a success flag or a
 * failure text. Around the spawn, termination signals are blocked, handlers that pass them to the
 * child are installed, and the signals are released once the child's process id is stored. The
 * handler and the guard object share that id through one global, so only one run at a time can use
 * the forwarding. Destructors undo the signal setup and free the spawn objects on every return
 * path.
 */
#include "launcher/process.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace ovn::launcher {
namespace {

// Ties the spawn actions to a scope so that early returns free them; copying is disabled because
// two copies would destroy the same object twice.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t attr;
    SpawnAttributes() { posix_spawnattr_init(&attr); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Signals that end a session or a terminal job. While the application runs
// the launcher passes them on instead of dying, so that it still removes the
// run folder when the application has ended.
constexpr int FORWARDED_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

// A signal handler receives no context of its own, so the child's id has to be global. Zero means
// there is no child to signal.
std::atomic<pid_t> forward_to{0};

extern "C" void forward_signal(int sig) {
    const pid_t child = forward_to.load();
    // The test matters because kill with process id 0 would signal the launcher's whole process
    // group.
    if (child > 0)
        ::kill(child, sig);
}

// Installs the forwarding for the signals the launcher does not ignore, with
// the signals blocked until the child is known; restores everything on scope
// exit. A signal that arrives in between stays pending and is passed on.
class SignalForwarding {
public:
    SignalForwarding() {
        sigemptyset(&blocked_);
        for (int sig : FORWARDED_SIGNALS)
            sigaddset(&blocked_, sig);
        ::sigprocmask(SIG_BLOCK, &blocked_, &old_mask_);
        for (size_t i = 0; i < std::size(FORWARDED_SIGNALS); ++i) {
            struct sigaction current {};
            ::sigaction(FORWARDED_SIGNALS[i], nullptr, &current);
            // An ignored signal stays ignored, as under nohup for SIGHUP; its installed_ entry
            // remains false, so the destructor leaves it alone.
            if (current.sa_handler == SIG_IGN)
                continue;
            struct sigaction action {};
            action.sa_handler = forward_signal;
            sigemptyset(&action.sa_mask);
            // SA_RESTART lets the blocking waitpid resume after the handler has run.
            action.sa_flags = SA_RESTART;
            installed_[i] = ::sigaction(FORWARDED_SIGNALS[i], &action, &old_[i]) == 0;
        }
    }
    // Signals are blocked first so that no handler runs halfway through the teardown. One arriving
    // now stays pending until the old mask returns, and then meets the restored disposition.
    ~SignalForwarding() {
        ::sigprocmask(SIG_BLOCK, &blocked_, nullptr);
        forward_to.store(0);
        for (size_t i = 0; i < std::size(FORWARDED_SIGNALS); ++i) {
            if (installed_[i])
                ::sigaction(FORWARDED_SIGNALS[i], &old_[i], nullptr);
        }
        ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    SignalForwarding(const SignalForwarding&) = delete;
    SignalForwarding& operator=(const SignalForwarding&) = delete;

    // The mask the child starts with: the launcher's own from before.
    const sigset_t& child_mask() const { return old_mask_; }
    void forward_to_child(pid_t child) {
        // The id must be stored before unblocking: a pending signal is delivered at once, and the
        // handler would drop it if it still read zero.
        forward_to.store(child);
        ::sigprocmask(SIG_UNBLOCK, &blocked_, nullptr);
    }

private:
    sigset_t blocked_{};
    sigset_t old_mask_{};
    struct sigaction old_[std::size(FORWARDED_SIGNALS)]{};
    // Marks which entries of old_ hold a saved action that has to be put back.
    bool installed_[std::size(FORWARDED_SIGNALS)] = {};
};

// The pointers refer into the given strings, which must stay alive and unchanged while the result
// is used. The closing null ends the list, as argv and envp require.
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
    // The actions run in the order they are added, so descriptor 1 must already be the null device
    // when it is duplicated onto 2.
    if (err == 0)
        err = posix_spawn_file_actions_adddup2(&fa.actions, 1, 2);
    if (err == 0)
        err = posix_spawn_file_actions_addchdir_np(&fa.actions, working_dir.c_str());
    if (err != 0)
        return {false, start_error(program, err)};

    // Created before the spawn, so that a signal arriving while the child is being started is held
    // back instead of ending the launcher.
    SignalForwarding forwarding;
    SpawnAttributes sa;
    // A child inherits the signal mask, so without this it would start with the forwarded signals
    // blocked and would not react to them.
    err = posix_spawnattr_setsigmask(&sa.attr, &forwarding.child_mask());
    if (err == 0)
        err = posix_spawnattr_setflags(&sa.attr, POSIX_SPAWN_SETSIGMASK);
    if (err != 0)
        return {false, start_error(program, err)};

    auto argv = c_strings(args);
    auto envp = c_strings(env);
    pid_t pid = 0;
    err = posix_spawn(&pid, program.c_str(), &fa.actions, &sa.attr, argv.data(), envp.data());
    if (err != 0)
        return {false, start_error(program, err)};
    forwarding.forward_to_child(pid);

    int status = 0;
    // An interrupted wait is repeated, because the child may still be running; any other error
    // ends the run with a failure.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return {false, std::string("wait: ") + std::strerror(errno)};
    }
    // A normal end with code 3 gives "exit status 3", while a child ended by SIGKILL takes the
    // next branch and gives "signal 9: " plus the system's description.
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
