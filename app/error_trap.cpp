/*
 * Keeps the armed handler, with one saved level beneath the existence probe.
 */
#include "app/error_trap.h"

void ErrorTrap::arm(Handler handler) {
    // Without this return, arming the probe twice would save the probe as its own predecessor.
    if (handler == armed_) return;
    if (handler == Handler::existence_probe) before_probe_ = armed_;
    armed_ = handler;
}

void ErrorTrap::operation_left() {
    if (armed_ == Handler::existence_probe) armed_ = before_probe_;
}
