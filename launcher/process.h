#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ovn::launcher {

struct ProcessOutcome {
    bool ok = false;      // started and ended with status 0
    std::string failure;  // "exit status N", a signal, or the system's start error
};

// Starts `program` with `args` (args[0] is the program's own name), working
// folder `working_dir`, exactly the environment `env`, and standard input,
// output and error on the null device; waits for it to end. While it runs,
// SIGTERM, SIGHUP and SIGINT sent to the caller are passed on to it (unless
// the caller ignores them), so the caller outlives it.
ProcessOutcome run_and_wait(const std::filesystem::path& program,
                            const std::vector<std::string>& args,
                            const std::filesystem::path& working_dir,
                            const std::vector<std::string>& env);

}  // namespace ovn::launcher
