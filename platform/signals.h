#pragma once
// The program's signals. A handler may do next to nothing, so each one only
// writes the signal's number into a pipe that the event loop polls with the
// keyboard; the loop then ends the program or redraws in its own flow.
#include <optional>
#include <string>

#include <termios.h>

class SignalWatch {
public:
    // Installs the handlers of SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGWINCH,
    // and turns SIGPIPE and SIGXFSZ into mere write failures (EPIPE, EFBIG).
    // Made before the terminal is set up, so that ncurses keeps its hands off
    // them. One watch at a time.
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Readable when a signal has arrived.
    int fd() const { return read_fd_; }

    struct Arrived {
        std::optional<int> terminating;  // the first ending signal
        bool resized = false;
    };
    // Empties the pipe.
    Arrived take();

private:
    int read_fd_ = -1;
    int write_fd_ = -1;
};

// While it lives, a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) first
// puts the terminal back: the saved terminal modes and the given sequence
// (leave the alternate screen, show the cursor, plain colours), then lets the
// signal kill the program as it would have.
class CrashRestore {
public:
    CrashRestore(int terminal_fd, const termios& saved, std::string leave_sequence);
    ~CrashRestore();
    CrashRestore(const CrashRestore&) = delete;
    CrashRestore& operator=(const CrashRestore&) = delete;
};
