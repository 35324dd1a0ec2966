/*
 * Renders at most once per call, then picks the earliest wake time, counting next_frame_ only
 * while a repaint is outstanding.
 */
#include "platform/frame_pacer.h"

#include <algorithm>

Millis FramePacer::draw_and_wake_by(Millis now, Millis deadline) {
    if (terminal_.needs_render() && now >= next_frame_) {
        terminal_.render();
        next_frame_ = now + frame_interval;
    }
    Millis wake = std::min(deadline, terminal_.keys_due());
    if (terminal_.needs_render()) wake = std::min(wake, next_frame_);
    return wake;
}
