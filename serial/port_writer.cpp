/*
 * Passes bytes to a device that is either lent or owned, which decides whether the end suspends it
 * or closes it.
 */
#include "serial/port_writer.h"

#include "platform/error_code.h"
#include "serial/line_timing.h"

PortWriter::PortWriter(SerialDevice* lent, std::unique_ptr<SerialDevice> owned, Events& events,
                       const LineSettings& settings)
    : owned_(std::move(owned)), device_(lent ? *lent : *owned_), events_(events), settings_(settings) {
    watch_.emplace(device_);
}

PortWriter::~PortWriter() {
    // The watch goes first, as ending it still calls the device.
    watch_.reset();
    if (owned_) owned_->close();
    else device_.suspend();
}

std::size_t PortWriter::write_some(std::string_view bytes) {
    if (device_.hung_up()) throw Failure{ErrorCode::device_io_error};
    const ModemLines lines = device_.modem_lines();
    if (bytes.empty() || !lines.cts || !lines.dsr || !lines.dcd) return 0;
    return device_.write(bytes);
}

std::size_t PortWriter::queued() const { return device_.transmit_pending(); }

void PortWriter::wait_until(Millis deadline) { events_.wait_until(deadline); }

void PortWriter::finish() {
    // Waits 20 character times without looking at the queue: at 9600 baud, 8N1, that is 20 times 2
    // ms.
    let_last_bytes_leave(events_, settings_, [this](Millis until) { events_.wait_until(until); });
}
