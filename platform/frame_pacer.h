#pragma once
// The part of the blocking point that every platform shares: the screen model
// is drawn when it has changed, at most about 30 frames a second, so that a
// fast transfer is not slowed by drawing every byte; and the wait wakes in
// time for the next frame and for a held key sequence.
#include "platform/events.h"
#include "platform/interactive_terminal.h"

class FramePacer {
public:
    static constexpr Millis frame_interval = 33;

    explicit FramePacer(InteractiveTerminal& terminal) : terminal_(terminal) {}

    // Draws a frame if one is due, then gives the time the wait must wake by:
    // the caller's deadline, the next frame or the terminal's held keys,
    // whichever comes first.
    Millis draw_and_wake_by(Millis now, Millis deadline);

private:
    InteractiveTerminal& terminal_;
    Millis next_frame_ = 0;
};
