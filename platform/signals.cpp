#include "platform/signals.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// The lone globals of the program: what the handlers may touch.
volatile std::sig_atomic_t signal_pipe = -1;

constexpr std::array watched_signals{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH};
std::array<struct sigaction, watched_signals.size()> previous_watch{};

// A write past the file-size limit or into a pipe nobody reads must fail
// with its errno (a full disk, a printer gone) rather than kill the program
// with the terminal raw and the file half written. A handler that does
// nothing, not SIG_IGN, so that child programs start with the defaults.
constexpr std::array quiet_signals{SIGPIPE, SIGXFSZ};
std::array<struct sigaction, quiet_signals.size()> previous_quiet{};

void on_quiet_signal(int) {}

void on_signal(int signal) {
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds enough to wake the loop.
    [[maybe_unused]] const auto written = ::write(signal_pipe, &byte, 1);
    errno = saved_errno;
}

constexpr std::array crash_signals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, crash_signals.size()> previous_crash{};
int crash_fd = -1;
termios crash_modes{};
char crash_sequence[128];
std::size_t crash_sequence_length = 0;

void on_crash(int signal) {
    ::tcsetattr(crash_fd, TCSANOW, &crash_modes);
    [[maybe_unused]] const auto written = ::write(crash_fd, crash_sequence, crash_sequence_length);
    // SA_RESETHAND has put back the default action: the signal ends the
    // program once this handler returns.
    ::raise(signal);
}

}  // namespace

SignalWatch::SignalWatch() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error(std::strerror(errno));
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    signal_pipe = write_fd_;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < watched_signals.size(); ++i)
        ::sigaction(watched_signals[i], &action, &previous_watch[i]);
    action.sa_handler = on_quiet_signal;
    for (std::size_t i = 0; i < quiet_signals.size(); ++i)
        ::sigaction(quiet_signals[i], &action, &previous_quiet[i]);
}

SignalWatch::~SignalWatch() {
    for (std::size_t i = 0; i < watched_signals.size(); ++i)
        ::sigaction(watched_signals[i], &previous_watch[i], nullptr);
    for (std::size_t i = 0; i < quiet_signals.size(); ++i)
        ::sigaction(quiet_signals[i], &previous_quiet[i], nullptr);
    signal_pipe = -1;
    ::close(read_fd_);
    ::close(write_fd_);
}

SignalWatch::Arrived SignalWatch::take() {
    Arrived arrived;
    unsigned char bytes[64];
    ssize_t count;
    while ((count = ::read(read_fd_, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (bytes[i] == SIGWINCH)
                arrived.resized = true;
            else if (!arrived.terminating)
                arrived.terminating = bytes[i];
        }
    }
    return arrived;
}

CrashRestore::CrashRestore(int terminal_fd, const termios& saved, std::string leave_sequence) {
    crash_fd = terminal_fd;
    crash_modes = saved;
    crash_sequence_length = std::min(leave_sequence.size(), sizeof crash_sequence);
    std::memcpy(crash_sequence, leave_sequence.data(), crash_sequence_length);
    struct sigaction action {};
    action.sa_handler = on_crash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < crash_signals.size(); ++i)
        ::sigaction(crash_signals[i], &action, &previous_crash[i]);
}

CrashRestore::~CrashRestore() {
    for (std::size_t i = 0; i < crash_signals.size(); ++i)
        ::sigaction(crash_signals[i], &previous_crash[i], nullptr);
}
