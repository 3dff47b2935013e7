#pragma once

// Jobs over one document spread across threads, their results taken in job
// order on the calling thread, so a caller sees exactly what a loop over the
// jobs would give. Each worker thread has its own MuPDF context (see
// context.h) and opens the document itself: MuPDF objects never cross
// threads, only the results do.

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace ovn::pdf {

// How many workers may run when each job may hold `job_bytes` of memory and
// all together at most `budget_bytes` (0: no limit): between 1 and
// `max_workers`.
inline int workers_within_budget(int max_workers, long long job_bytes, long long budget_bytes) {
    int n = std::max(1, max_workers);
    if (budget_bytes > 0 && job_bytes > 0)
        n = static_cast<int>(std::clamp<long long>(budget_bytes / job_bytes, 1, n));
    return n;
}

// The number of hardware threads this process may run on (a process
// pinned to some cores counts those), at least 1.
inline int hardware_workers() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// `make_job` runs once on each worker thread and returns that worker's job
// function (owning what it opened); the job function maps a job index to a
// Result. `take(index, result)` runs on the calling thread for indexes
// 0, 1, 2... in order and returns false to stop early. A job's exception
// is rethrown from here when its turn to be taken comes, after every earlier
// result was taken, as in a plain loop. With `workers` <= 1 everything
// runs on the calling thread, unless `own_threads` asks for the jobs to
// run on threads of their own even then (jobs that set up per-thread state).
// At most `workers` jobs run at a time and results are held for at most
// 2 x `workers` jobs ahead of `take`.
template <class Result>
void run_jobs_in_order(int count, int workers,
                       const std::function<std::function<Result(int)>()>& make_job,
                       const std::function<bool(int, Result&)>& take, bool own_threads = false) {
    if (count <= 0)
        return;
    if (!own_threads && (workers <= 1 || count == 1)) {
        auto job = make_job();
        for (int i = 0; i < count; ++i) {
            Result r = job(i);
            if (!take(i, r))
                return;
        }
        return;
    }
    workers = std::max(1, std::min(workers, count));

    struct Slot {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    std::mutex m;
    std::condition_variable cv;
    int next = 0;      // next job to start
    int consumed = 0;  // jobs taken so far
    bool stop = false;
    std::map<int, Slot> done;
    const int window = 2 * workers;

    auto worker = [&] {
        std::function<Result(int)> job;
        try {
            job = make_job();
        } catch (...) {
            // Rethrown in job order: the first job this worker would have run.
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return stop || next >= count || next < consumed + window; });
            if (!stop && next < count) {
                done[next++].error = std::current_exception();
                cv.notify_all();
            }
            return;
        }
        for (;;) {
            int index;
            {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return stop || next >= count || next < consumed + window; });
                if (stop || next >= count)
                    return;
                index = next++;
            }
            Slot slot;
            try {
                slot.value.emplace(job(index));
            } catch (...) {
                slot.error = std::current_exception();
            }
            const bool failed = static_cast<bool>(slot.error);
            std::lock_guard lock(m);
            done[index] = std::move(slot);
            if (failed)
                next = count;  // nothing after a failure is needed
            cv.notify_all();
        }
    };

    std::vector<std::thread> threads;
    struct Joiner {
        std::mutex& m;
        std::condition_variable& cv;
        bool& stop;
        std::vector<std::thread>& threads;
        ~Joiner() {
            {
                std::lock_guard lock(m);
                stop = true;
            }
            cv.notify_all();
            for (auto& t : threads)
                t.join();
        }
    } joiner{m, cv, stop, threads};
    for (int i = 0; i < workers; ++i)
        threads.emplace_back(worker);

    for (int i = 0; i < count; ++i) {
        Slot slot;
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return done.count(i) > 0; });
            slot = std::move(done[i]);
            done.erase(i);
        }
        if (slot.error)
            std::rethrow_exception(slot.error);
        const bool go_on = take(i, *slot.value);
        {
            std::lock_guard lock(m);
            consumed = i + 1;
            if (!go_on)
                stop = true;
        }
        cv.notify_all();
        if (!go_on)
            return;
    }
}

}  // namespace ovn::pdf
