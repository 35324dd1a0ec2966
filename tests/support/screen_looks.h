#pragma once
// Looking at the screen while an operation runs.
#include <deque>

#include "platform/text_screen.h"
#include "tests/support/fake_events.h"

// Copies of the whole screen model taken at times of the timeline, for what an
// operation shows before it clears the screen at its end.
class ScreenLooks {
public:
    ScreenLooks(FakeEvents& events, const TextScreen& screen) : events_(events), screen_(screen) {}

    const TextScreen& at(Millis time) {
        TextScreen& seen = looks_.emplace_back();
        events_.at(time, [this, &seen] {
            seen = screen_;
            ++taken_;
        });
        return seen;
    }
    // A look that the operation never waited long enough to take.
    bool all_taken() const { return taken_ == looks_.size(); }

private:
    FakeEvents& events_;
    const TextScreen& screen_;
    std::deque<TextScreen> looks_;
    std::size_t taken_ = 0;
};
