#pragma once
// The key queue of the program. The terminal backend (or a test) presses keys into
// it; the program's steps read them without waiting. While the function keys are
// enabled, F1 and F2 never enter the queue: they become pending events that the
// program acts on at its next step boundary.
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/key.h"

enum class FunctionKey { f1, f2 };

class Keyboard {
public:
    // A key arrives from the terminal.
    void press(Key key);

    // Read without waiting: the next queued key, if any.
    std::optional<Key> read();
    std::optional<Key> peek() const;
    bool empty() const { return queue_.empty(); }

    // Every press counts here, F1 and F2 included, so that a pause can end on a
    // key pressed after it started while leaving that key in the queue.
    std::uint64_t presses() const { return presses_; }

    // Disabling drops a press that was pending; while disabled, F1 and F2 are
    // ordinary keys of the queue.
    void enable_function_keys();
    void disable_function_keys();
    bool function_keys_enabled() const { return enabled_; }

    // The pending event, F1 before F2 when both were pressed.
    std::optional<FunctionKey> pending() const;
    std::optional<FunctionKey> take_pending();

private:
    std::deque<Key> queue_;
    std::uint64_t presses_ = 0;
    bool enabled_ = false;
    bool f1_pending_ = false;
    bool f2_pending_ = false;
};

// A boundary between two steps: a pending F1 throws Abandon, F2 throws ShowHelp.
void step_boundary(Keyboard& keyboard);
