#pragma once
// Which handler takes a failure. It never catches by itself: the menu's
// dispatcher asks it what to do with what was thrown.

enum class Handler { startup, existence_probe, general };

class ErrorTrap {
public:
    // Arming the handler already in force changes nothing.
    void arm(Handler handler);
    Handler armed() const { return armed_; }
    // An operation was left by F1 or F2: a probe handler belonged to it, so the
    // handler in force before the probe comes back.
    void operation_left();

private:
    Handler armed_ = Handler::startup;
    Handler before_probe_ = Handler::startup;
};
