#pragma once
// How long characters take on a line, for the waits that let the last bytes
// handed to a device leave it before the port is dropped or handed over.
#include <algorithm>

#include "platform/events.h"
#include "platform/line_settings.h"

// One character, start and stop bits included.
inline Millis char_time(const LineSettings& settings) {
    unsigned bits = 1 + static_cast<unsigned>(settings.data_bits) + (settings.parity == Parity::none ? 0 : 1) +
                    (settings.stop_bits == StopBits::one ? 1 : 2);
    return std::max<Millis>(1, (bits * 1000 + settings.speed - 1) / std::max(1u, settings.speed));
}

// Once the device holds nothing more: the last characters still pass through
// the UART's FIFO and shift register. wait(until) is the caller's wait.
template <class Wait>
void let_last_bytes_leave(const Events& events, const LineSettings& settings, Wait wait) {
    const Millis until = events.now() + 20 * char_time(settings);
    while (events.now() < until) wait(until);
}
