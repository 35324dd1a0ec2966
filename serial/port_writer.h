#pragma once
// A command's own writes to a serial port (a COPY to COM1): raw bytes, nothing
// encoded, through the port's SerialDevice whatever its kind. A byte goes out
// only while CTS, DSR and DCD are all on, and no wait has a time-out: the
// command ends a wait itself (Ctrl+C). SerialChannel::writer_for makes one.
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/events.h"
#include "platform/line_settings.h"
#include "platform/serial_device.h"
#include "serial/line_watch.h"

class PortWriter {
public:
    // The port goes back where it was: handed over again to the command's
    // system, or given back when no channel held it. Bytes still queued (a
    // copy stopped by Ctrl+C) are dropped with the rings.
    ~PortWriter();
    PortWriter(const PortWriter&) = delete;
    PortWriter& operator=(const PortWriter&) = delete;

    // Hands over as much as the transmitter takes now, nothing while a line is
    // off; never waits. Throws device_io_error (57) once the device went away.
    std::size_t write_some(std::string_view bytes);
    // Bytes handed over that are not on the line yet.
    std::size_t queued() const;
    // Blocks until the transmitter may have moved, a line or a key changed, or
    // the deadline.
    void wait_until(Millis deadline);
    // Once nothing is queued: until the last byte has left the line.
    void finish();

private:
    friend class SerialChannel;
    // Writes through lent when it is not null, otherwise through owned.
    PortWriter(SerialDevice* lent, std::unique_ptr<SerialDevice> owned, Events& events, const LineSettings& settings);

    std::unique_ptr<SerialDevice> owned_;
    SerialDevice& device_;
    Events& events_;
    LineSettings settings_;
    // A copy in progress waits on the lines all along.
    std::optional<LineWatch> watch_;
};
