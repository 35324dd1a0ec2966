#pragma once
// How soon a device's I/O thread tries a transfer again on its own, when the
// device may not say that it can go on. A pseudo-terminal that has filled up
// says it has room only once the other side has read nearly all of it (many
// seconds at a slow line rate), though a write tried before that succeeds; a
// socket whose window has closed can act alike; a read that filled all the
// room it was given may have left more behind. While something is pending
// and the last attempt did not move all it was offered, the thread tries
// again after a wait that grows from 1 ms to 20 ms; an attempt that moved
// all it was offered starts again from the shortest. With nothing pending the
// thread sets no time-out at all: an idle device is never woken.
#include <algorithm>

class RetryTimer {
public:
    static constexpr int shortest_ms = 1;
    static constexpr int longest_ms = 20;

    void attempted(bool moved_all) { wait_ms_ = moved_all ? shortest_ms : std::min(longest_ms, wait_ms_ * 2); }
    int wait_ms() const { return wait_ms_; }

private:
    int wait_ms_ = shortest_ms;
};

// The poll time-out of the waits that apply (each -1 when it does not): the
// shortest of them, or -1 when none applies.
inline int shortest_wait(std::initializer_list<int> waits) {
    int shortest = -1;
    for (int wait : waits)
        if (wait >= 0 && (shortest < 0 || wait < shortest)) shortest = wait;
    return shortest;
}
