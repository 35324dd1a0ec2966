#pragma once
// The program's one blocking point on a POSIX machine: poll() on the
// terminal's input, a wake-up descriptor of the serial I/O thread and the
// signal pipe, with the frames paced before it blocks.
#include "platform/events.h"
#include "platform/frame_pacer.h"
#include "platform/interactive_terminal.h"
#include "platform/keyboard.h"
#include "platform/signals.h"

class RealEvents : public Events {
public:
    RealEvents(Keyboard& keyboard, InteractiveTerminal& terminal, SignalWatch& signals);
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
    InteractiveTerminal& terminal_;
    SignalWatch& signals_;
    FramePacer pacer_;
    int wake_fd_ = -1;
};
