#pragma once
// The failure number a step throws, or nothing when it throws none.
#include <optional>

#include "platform/error_code.h"

std::optional<int> failure_number(auto&& step) {
    try {
        step();
    } catch (const Failure& failure) {
        return number_of(failure.code);
    }
    return std::nullopt;
}
