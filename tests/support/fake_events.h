#pragma once
// A test's clock and timeline. wait_until runs the next scripted action that is
// due before the deadline (moving the clock to its time), or moves the clock to
// the deadline. A wait with nothing scheduled and no deadline would block for
// ever: it throws Stalled instead, so a test never hangs.
#include <functional>
#include <map>
#include <string_view>

#include "platform/events.h"
#include "platform/keyboard.h"

struct Stalled {};

class FakeEvents : public Events {
public:
    explicit FakeEvents(Keyboard& keyboard) : keyboard_(keyboard) {}

    Millis now() const override { return now_; }
    void wait_until(Millis deadline) override;
    void notify() override { notified_ = true; }

    // Runs action when the program waits at or after time.
    void at(Millis time, std::function<void()> action);
    // Presses keys one after the other, each when the program next waits,
    // starting at time (each key 1 ms after the one before).
    void press_at(Millis time, std::initializer_list<Key> keys);
    // Types the characters of text (ASCII or UTF-8), then nothing else.
    void type_at(Millis time, std::string_view text);
    // Presses keys starting at the current time.
    void press(std::initializer_list<Key> keys) { press_at(now_, keys); }
    void type(std::string_view text) { type_at(now_, text); }
    // After everything scheduled so far.
    Millis end_of_script() const;

    bool idle() const { return script_.empty(); }

private:
    Keyboard& keyboard_;
    Millis now_ = 0;
    bool notified_ = false;
    std::multimap<Millis, std::function<void()>> script_;
};
