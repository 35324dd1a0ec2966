/*
 * Sorts arriving keys into a queue or, while function keys are enabled, into one flag each for F1
 * and F2. Readers take queued keys in order of arrival; step_boundary() turns a flag into an
 * exception.
 */
#include "platform/keyboard.h"

#include "platform/outcome.h"

void Keyboard::press(Key key) {
    ++presses_;
    if (enabled_ && key == keys::f1) {
        // A flag, not a count: three presses before a boundary give one event.
        f1_pending_ = true;
    } else if (enabled_ && key == keys::f2) {
        f2_pending_ = true;
    } else {
        queue_.push_back(key);
    }
}

std::optional<Key> Keyboard::read() {
    if (queue_.empty()) return std::nullopt;
    Key key = queue_.front();
    queue_.pop_front();
    return key;
}

std::optional<Key> Keyboard::peek() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.front();
}

void Keyboard::enable_function_keys() { enabled_ = true; }

void Keyboard::disable_function_keys() {
    enabled_ = false;
    f1_pending_ = f2_pending_ = false;
}

std::optional<FunctionKey> Keyboard::pending() const {
    if (f1_pending_) return FunctionKey::f1;
    if (f2_pending_) return FunctionKey::f2;
    return std::nullopt;
}

std::optional<FunctionKey> Keyboard::take_pending() {
    auto which = pending();
    if (which == FunctionKey::f1) f1_pending_ = false;
    if (which == FunctionKey::f2) f2_pending_ = false;
    return which;
}

void step_boundary(Keyboard& keyboard) {
    // With nothing pending, -1 matches no case. The flag is cleared before the throw; if both were
    // set, F2 waits for the next boundary.
    switch (keyboard.take_pending().value_or(FunctionKey{-1})) {
    case FunctionKey::f1: throw Abandon{};
    case FunctionKey::f2: throw ShowHelp{};
    }
}
