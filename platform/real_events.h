#pragma once
// The program's one blocking point on the real machine: poll() on the
// keyboard, a wake-up descriptor of the serial I/O thread and the signal pipe.
// Before it blocks it draws the screen model when it has changed, at most
// about 30 frames a second, so that a fast transfer is not slowed by drawing
// every byte.
#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/terminal_backend.h"

class RealEvents : public Events {
public:
    RealEvents(Keyboard& keyboard, TerminalBackend& terminal, SignalWatch& signals);
    ~RealEvents() override;
    RealEvents(const RealEvents&) = delete;
    RealEvents& operator=(const RealEvents&) = delete;

    Millis now() const override;
    // Throws ExitProgram{128 + signal} for SIGTERM, SIGHUP, SIGINT and SIGQUIT,
    // and when the terminal has gone.
    void wait_until(Millis deadline) override;
    void notify() override;

private:
    Keyboard& keyboard_;
    TerminalBackend& terminal_;
    SignalWatch& signals_;
    int wake_fd_ = -1;
    Millis next_frame_ = 0;
};
