#include "platform/real_events.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/outcome.h"

RealEvents::RealEvents(Keyboard& keyboard, InteractiveTerminal& terminal, SignalWatch& signals)
    : keyboard_(keyboard), terminal_(terminal), signals_(signals), pacer_(terminal) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) throw std::runtime_error(std::strerror(errno));
}

RealEvents::~RealEvents() { ::close(wake_fd_); }

Millis RealEvents::now() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealEvents::notify() {
    const std::uint64_t one = 1;
    // The counter only saturates after 2^64 - 2 wake-ups that nobody read;
    // the wait is woken either way.
    [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
}

void RealEvents::wait_until(Millis deadline) {
    for (;;) {
        const Millis start = now();
        const Millis wake = pacer_.draw_and_wake_by(start, deadline);
        // A deadline already passed still takes what has arrived, so that a
        // check for keys between two blocks of work sees them.
        const bool passed = start >= deadline;
        const int timeout = passed          ? 0
                            : wake == forever ? -1
                                              : static_cast<int>(std::clamp<Millis>(wake - start, 0, 60'000));

        pollfd fds[3] = {{static_cast<int>(terminal_.input_handle()), POLLIN, 0},
                         {wake_fd_, POLLIN, 0},
                         {signals_.fd(), POLLIN, 0}};
        if (::poll(fds, 3, timeout) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::strerror(errno));
        }

        bool woken = false;
        if (fds[2].revents & POLLIN) {
            const auto arrived = signals_.take();
            if (arrived.terminating) throw ExitProgram{128 + *arrived.terminating};
            if (arrived.resized) terminal_.resized();
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] const auto got = ::read(wake_fd_, &count, sizeof count);
            woken = true;
        }
        const bool typed = (fds[0].revents & POLLIN) != 0;
        if (typed || now() >= terminal_.keys_due()) {
            terminal_.read_keys(keyboard_, now());
            woken = true;
        }
        if (!typed && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            // The terminal has gone (its window was closed): nobody is left
            // to answer, so end as a hang-up would.
            throw ExitProgram{128 + SIGHUP};
        }
        if (woken || passed) return;
    }
}
