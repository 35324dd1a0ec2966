#pragma once
// The program's one blocking point. Every wait of the program (a key, a serial
// byte, a modem line, a pause) is a loop around wait_until: it blocks in poll()
// or on a condition, never spins, and returns early whenever something may have
// changed. Keys that arrived are pressed into the Keyboard before it returns.
#include <cstdint>
#include <limits>

using Millis = std::int64_t;
inline constexpr Millis forever = std::numeric_limits<Millis>::max();

class Events {
public:
    virtual ~Events() = default;
    // Milliseconds on a monotonic clock.
    virtual Millis now() const = 0;
    // Blocks until the deadline or until new input may be there; may return early.
    // Throws ExitProgram when a terminating signal has arrived.
    virtual void wait_until(Millis deadline) = 0;
    // Thread-safe: called by the serial I/O thread when bytes, room or modem lines
    // change, so that a wait_until in progress returns.
    virtual void notify() = 0;
};
