#pragma once
// Running one operation in a test, and looking at the screen while it runs.
#include <deque>
#include <optional>

#include "app/program_state.h"
#include "platform/error_code.h"
#include "tests/support/failure_of.h"
#include "tests/support/fake_events.h"

// Runs an operation up to what it throws: the code of a failure (everything
// then closed, as the general handler does), or nothing when it ran to its end.
inline std::optional<ErrorCode> run_operation(ProgramState& state, void (*operation)(ProgramState&)) {
    const std::optional<ErrorCode> failure = failure_of([&] { operation(state); });
    if (failure) state.close_everything();
    return failure;
}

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
