#pragma once
// Running one operation in a test up to what it throws.
#include <optional>

#include "app/program_state.h"
#include "platform/error_code.h"
#include "tests/support/failure_of.h"

// Runs an operation up to what it throws: the code of a failure (everything
// then closed, as the general handler does), or nothing when it ran to its end.
inline std::optional<ErrorCode> run_operation(ProgramState& state, void (*operation)(ProgramState&)) {
    const std::optional<ErrorCode> failure = failure_of([&] { operation(state); });
    if (failure) state.close_everything();
    return failure;
}
