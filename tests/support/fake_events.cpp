/*
 * Plays a test's script one event per wait: a call uses up a pending notification, runs a single
 * action or moves the clock, then returns so the caller can look again.
 */
#include "tests/support/fake_events.h"

#include "platform/cp850.h"

void FakeEvents::wait_until(Millis deadline) {
    if (notified_) {
        notified_ = false;
        return;
    }
    if (!script_.empty() && script_.begin()->first <= deadline) {
        // The entry leaves the script before it runs, so its action may schedule more. An overdue
        // one does not turn the clock back.
        auto node = script_.extract(script_.begin());
        if (node.key() > now_) now_ = node.key();
        node.mapped()();
        return;
    }
    if (deadline == forever) throw Stalled{};
    if (deadline > now_) now_ = deadline;
}

void FakeEvents::at(Millis time, std::function<void()> action) { script_.emplace(time, std::move(action)); }

void FakeEvents::press_at(Millis time, std::initializer_list<Key> keys) {
    for (Key key : keys) at(time++, [this, key] { keyboard_.press(key); });
}

void FakeEvents::type_at(Millis time, std::string_view text) {
    for (char32_t c : decode_utf8(text)) at(time++, [this, c] { keyboard_.press(Key::of(c)); });
}

Millis FakeEvents::end_of_script() const { return script_.empty() ? now_ : script_.rbegin()->first + 1; }
