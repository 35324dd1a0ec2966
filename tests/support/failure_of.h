#pragma once
// The failure an action throws, as its code: nothing when it ran to its end.
#include <optional>

#include "platform/error_code.h"

template <typename Action>
std::optional<ErrorCode> failure_of(Action&& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.code;
    }
    return std::nullopt;
}
