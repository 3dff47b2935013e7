/*
 * Makes, reuses and removes the process's private working folder, and clears what ended runs left
 * behind. private_work_folder picks a parent, sweeps it for folders of dead processes, then makes
 * its own with the pid in the name, which is how a later run can tell whose it is. The folder is
 * remembered in one mutex-guarded global whose destructor deletes it at normal exit; a killed run
 * leaves it to the next sweep.
 */
#include "app/common/work_folder.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovn {
namespace {

namespace fs = std::filesystem;

// Both the maker and pid_of use this, so folders made under an earlier prefix would no longer be
// swept.
constexpr std::string_view PREFIX = "orvane-work-";

// A folder of this user's, not a link, that nobody else may write into.
bool own_closed_folder(const fs::path& p, bool closed_to_others) {
    struct stat st {};
    // lstat looks at the entry itself, so a link to a folder is refused rather than followed.
    if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // 077 covers every permission bit of group and others, reading included.
    return !closed_to_others || (st.st_mode & 077) == 0;
}

const char* non_empty_env(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? v : nullptr;
}

struct Folder {
    fs::path path;
    pid_t owner = 0;  // a forked child neither uses nor removes its parent's folder
    ~Folder() {
        if (!path.empty() && owner == ::getpid()) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
};

std::mutex g_mutex;
Folder g_folder;

// The pid a working folder's name carries, or 0.
pid_t pid_of(const std::string& name) {
    if (!name.starts_with(PREFIX))
        return 0;
    const char* p = name.data() + PREFIX.size();
    const char* end = name.data() + name.size();
    long v = 0;
    const auto r = std::from_chars(p, end, v);
    // The number must be followed by '-': "orvane-work-4711-aB3xYz" gives 4711, but
    // "orvane-work-4711" gives 0, as does a number too large for long.
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '-' || v <= 0)
        return 0;
    return static_cast<pid_t>(v);
}

}  // namespace

fs::path private_work_parent() {
    if (const char* run = non_empty_env("XDG_RUNTIME_DIR"); run && own_closed_folder(run, true))
        return run;
    std::error_code ec;
    fs::path cache;
    if (const char* c = non_empty_env("XDG_CACHE_HOME"))
        cache = c;
    else if (const char* h = non_empty_env("HOME"))
        cache = fs::path(h) / ".cache";
    if (!cache.empty()) {
        fs::create_directories(cache, ec);
        // The usual 0755 cache folder is good enough here, since the working folder made inside it
        // is 0700 itself.
        if (own_closed_folder(cache, false))
            return cache;
    }
    fs::path tmp = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : tmp;
}

int remove_stale_work_folders(const fs::path& parent) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t pid = pid_of(name);
        if (pid == 0 || pid == ::getpid() || !own_closed_folder(it->path(), false))
            continue;
        // Signal 0 only asks whether the process exists. EPERM means it does, under another user,
        // so only ESRCH marks the folder as abandoned. A pid since reused by another process keeps
        // its folder for now.
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code rm;
        if (fs::remove_all(it->path(), rm) > 0 && !rm)
            ++removed;
    }
    return removed;
}

bool is_program_leftover(std::string_view n) {
    const auto has = [&](std::string_view part) { return n.find(part) != std::string_view::npos; };
    return n.starts_with(".ovn_flatten_") || n.starts_with(".ovn_write_check_") ||
           (has("_TECHNICAL_BID.pdf.") && has("tmp")) ||
           (n.starts_with(".") && n.ends_with(".tmp.pdf")) || n.ends_with(".flattening.tmp") ||
           n.ends_with(".ovnbackup.tmp") || n.ends_with(".json.tmp");
}

int remove_stale_leftovers(const fs::path& folder, const std::function<bool(std::string_view)>& ours,
                           std::chrono::seconds min_age) {
    int removed = 0;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (!ours(p.filename().string()))
            continue;
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || st.st_uid != ::geteuid() || S_ISLNK(st.st_mode))
            continue;
        std::error_code t;
        const auto changed = fs::last_write_time(p, t);
        // A change time in the future gives a negative age, so with a positive `min_age` the entry
        // stays.
        if (t || now - changed < min_age)
            continue;
        std::error_code rm;
        if (fs::remove_all(p, rm) > 0 && !rm)
            ++removed;
    }
    return removed;
}

fs::path private_work_folder() {
    std::lock_guard lock(g_mutex);
    // A forked child fails the owner test and gets a folder of its own. A folder deleted or opened
    // to others meanwhile is not reused either.
    if (!g_folder.path.empty() && g_folder.owner == ::getpid() &&
        own_closed_folder(g_folder.path, true))
        return g_folder.path;
    const fs::path parent = private_work_parent();
    remove_stale_work_folders(parent);
    // mkdtemp writes the final name over the X's, so it needs a changeable string, which then
    // holds the real path.
    std::string pattern =
        (parent / (std::string(PREFIX) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "Cannot create the working folder " +
                                                                    pattern);
    // mkdtemp makes it 0700 whatever the umask.
    g_folder.path = pattern;
    g_folder.owner = ::getpid();
    return g_folder.path;
}

fs::path private_work_subfolder(std::string_view name) {
    const fs::path dir = private_work_folder() / fs::path(name);
    // An existing entry is accepted for now, as a second call with the same name is normal; the
    // check below rejects a link, a file or a folder open to others.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category(), "Cannot create the folder " +
                                                                    dir.string());
    if (!own_closed_folder(dir, true))
        throw std::system_error(EEXIST, std::generic_category(),
                                "The working folder is not this user's own: " + dir.string());
    return dir;
}

}  // namespace ovn
