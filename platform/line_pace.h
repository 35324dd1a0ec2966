#pragma once
// The bytes a device server's line can carry: an rfc2217:// port hands the
// server only what its serial line takes, and about 100 ms ahead, so that
// the server's buffers stay nearly empty and a watched line that goes off
// stops the transmitter almost at once, as a UART's would. Handed more, the
// server's socket would hold seconds of data that no CTS could stop.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "platform/events.h"

class LinePace {
public:
    // Without a rate (or with none known, 0), nothing is paced.
    LinePace() = default;
    LinePace(unsigned bits_per_second, unsigned bits_per_character)
        : per_ms_(static_cast<double>(bits_per_second) / std::max(1u, bits_per_character) / 1000),
          ahead_(std::max(16.0, per_ms_ * ahead_ms)) {}

    // How many bytes may be handed over at now.
    std::size_t allowance(Millis now) {
        if (per_ms_ <= 0) return std::numeric_limits<std::size_t>::max();
        budget_ = at_ ? std::min(ahead_, budget_ + static_cast<double>(now - *at_) * per_ms_) : ahead_;
        at_ = now;
        return static_cast<std::size_t>(budget_);
    }
    void spent(std::size_t count) {
        if (per_ms_ > 0) budget_ -= static_cast<double>(count);
    }
    // Milliseconds until a byte may be handed over again.
    int wait_ms() const {
        return std::clamp(static_cast<int>(std::ceil((1 - budget_) / per_ms_)), 1, static_cast<int>(ahead_ms));
    }

private:
    static constexpr double ahead_ms = 100;
    double per_ms_ = 0;
    double ahead_ = 16;
    double budget_ = 0;
    std::optional<Millis> at_;
};
