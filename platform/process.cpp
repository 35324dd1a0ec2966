/*
 * Finds programs on PATH and runs them as child processes with posix_spawnp, waiting for each to
 * end. run_child is the centre: SpawnSetup holds the child's signal state and redirections, and
 * the output mode decides the rest. A terminal child shares the streams while TerminalKeysToChild
 * mutes the interrupt and quit keys in this process. A captured child writes into a pipe, which is
 * drained before the child is reaped.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Output kept from a captured child; the rest is read and dropped, so that a
// chatty child can neither block on a full pipe nor fill our memory.
constexpr std::size_t kept_output = 4096;

bool is_executable_file(const std::string& path) {
    struct stat info {};
    // The regular-file test matters because directories usually pass the X_OK check too.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// While a child owns the terminal, the interrupt and quit keys are its own, as
// system() arranges: the program ignores them until the child has ended.
class TerminalKeysToChild {
public:
    TerminalKeysToChild() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &interrupt_);
        ::sigaction(SIGQUIT, &ignore, &quit_);
    }
    ~TerminalKeysToChild() {
        ::sigaction(SIGINT, &interrupt_, nullptr);
        ::sigaction(SIGQUIT, &quit_, nullptr);
    }
    TerminalKeysToChild(const TerminalKeysToChild&) = delete;
    TerminalKeysToChild& operator=(const TerminalKeysToChild&) = delete;

private:
    struct sigaction interrupt_ {};
    struct sigaction quit_ {};
};

class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        // The child starts with default signal handling and nothing blocked,
        // whatever the program had set for itself.
        sigset_t defaults;
        sigemptyset(&defaults);
        // Ignored signals stay ignored across exec. SIGINT and SIGQUIT are ignored here when a
        // terminal child is spawned, so without this reset the child would be deaf to those keys.
        for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Both output streams share one pipe, so their text arrives interleaved. The duplicates made
    // by dup2 survive exec, while the close-on-exec original does not.
    void capture_into(int pipe_end) {
        ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions_, pipe_end, STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions_, pipe_end, STDERR_FILENO);
    }

    // argv borrows the strings' own buffers, so the arguments must outlive the call. The result is
    // an error number, 0 on success; it is returned directly, not through errno.
    int spawn(pid_t& child, const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        return ::posix_spawnp(&child, argv[0], &actions_, &attributes_, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Returns at end of file, which comes only when every copy of the write end is closed, including
// those held by the child's own children. A read error other than EINTR also ends it, with what
// was kept so far.
std::string read_until_closed(int fd) {
    std::string kept;
    char block[4096];
    for (;;) {
        const ssize_t count = ::read(fd, block, sizeof block);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return kept;
        // Cannot go below zero, as each append is capped by it: with 3000 bytes kept and 2000
        // read, 1096 are added. After that the loop appends nothing but keeps reading.
        const auto room = kept_output - kept.size();
        kept.append(block, std::min(room, static_cast<std::size_t>(count)));
    }
}

ChildStart start_of(int spawn_error) {
    switch (spawn_error) {
    case 0: return ChildStart::ran;
    case ENOMEM: return ChildStart::out_of_memory;
    case EAGAIN: return ChildStart::out_of_processes;
    default: return ChildStart::unusable;
    }
}

void wait_for(pid_t child) {
    int status = 0;
    // Retried after a signal; giving up early would return while the child still runs and leave it
    // unreaped.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::optional<std::string> find_program(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        std::string path(name);
        return is_executable_file(path) ? std::optional(path) : std::nullopt;
    }
    const char* search = std::getenv("PATH");
    std::string_view directories = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        const auto colon = directories.find(':');
        std::string directory(directories.substr(0, colon));
        // An empty PATH entry means the current directory, by Unix custom: "/a::/b" tries /a, then
        // ".", then /b.
        if (directory.empty()) directory = ".";
        std::string path = directory + "/" + std::string(name);
        if (is_executable_file(path)) return path;
        if (colon == std::string_view::npos) return std::nullopt;
        directories.remove_prefix(colon + 1);
    }
}

std::vector<std::string> fallback_editors() { return {"nano", "vi"}; }

ChildRun run_child(const std::vector<std::string>& arguments, ChildOutput output) {
    ChildRun run;
    if (arguments.empty() || arguments.front().empty()) {
        run.start = ChildStart::unusable;
        return run;
    }
    SpawnSetup setup;
    int pipe_ends[2] = {-1, -1};
    if (output == ChildOutput::captured) {
        // Close-on-exec keeps other children started meanwhile from inheriting the write end,
        // which would hold off the end of file.
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
            run.start = start_of(errno);
            return run;
        }
        setup.capture_into(pipe_ends[1]);
    }
    pid_t child = -1;
    if (output == ChildOutput::terminal) {
        // Must be in place before the spawn and last until the wait is over; leaving this block
        // restores the previous handlers.
        TerminalKeysToChild keys;
        run.start = start_of(setup.spawn(child, arguments));
        if (run.start == ChildStart::ran) wait_for(child);
        return run;
    }
    // The write end is closed here straight after the spawn, whether or not it worked: while this
    // process held it, the read below would never see end of file.
    run.start = start_of(setup.spawn(child, arguments));
    ::close(pipe_ends[1]);
    // Read before waiting: a child blocked on a full pipe would never exit, and the wait would
    // never return.
    if (run.start == ChildStart::ran) run.output = read_until_closed(pipe_ends[0]);
    ::close(pipe_ends[0]);
    if (run.start == ChildStart::ran) wait_for(child);
    return run;
}
