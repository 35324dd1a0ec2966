#pragma once
// Events for programs without a terminal (the throughput benchmark, the tests
// over pseudo-terminals): a monotonic clock and a condition that notify()
// wakes. A wake-up that comes before the wait is not lost. With a limit, a
// wait that would pass it throws EventsLimit instead, so nothing waits for ever.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/events.h"

struct EventsLimit {};

class ConditionEvents : public Events {
public:
    explicit ConditionEvents(Millis limit = forever) : limit_(limit == forever ? forever : now() + limit) {}

    Millis now() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void wait_until(Millis deadline) override {
        if (deadline > limit_) {
            if (now() >= limit_) throw EventsLimit{};
            deadline = limit_;
        }
        std::unique_lock lock(mutex_);
        auto woken = [this] { return notified_; };
        if (deadline == forever)
            changed_.wait(lock, woken);
        else
            changed_.wait_for(lock, std::chrono::milliseconds(std::max<Millis>(0, deadline - now())), woken);
        notified_ = false;
    }

    void notify() override {
        std::lock_guard lock(mutex_);
        notified_ = true;
        changed_.notify_all();
    }

private:
    Millis limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool notified_ = false;
};
