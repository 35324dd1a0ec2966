#pragma once
// The serial port underneath the channel: a byte pipe with modem lines.
// SerialPorts hands out the device of COM1 or COM2; the POSIX implementation runs
// a real tty or pseudo-terminal, the simulated one runs on a test's clock.
//
// The device owns the receive and transmit rings and moves bytes between them
// and the line on its own (an I/O thread, or the test's timeline), however
// slowly the line takes them and whether or not the device says it has room.
// Nothing here waits: the channel waits on Events, which the device notifies
// whenever bytes, room or watched modem lines change.
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/line_settings.h"

struct ModemLines {
    bool cts = true;
    bool dsr = true;
    bool dcd = true;
    friend constexpr bool operator==(ModemLines, ModemLines) = default;
};

// What the receiver recorded since the last look.
struct ReceiveErrors {
    bool line_error = false;  // overrun, framing, break (parity with "pe"), hang-up
    bool overflow = false;    // a byte found the receive ring full or was lost by the driver
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Gets rings of the settings' sizes (out_of_memory, 7, when memory is
    // short) and takes the port from the system: device_unavailable (68) when
    // there is no such port, permission_denied (70), file_already_open (55)
    // when another program holds it. The line is not programmed yet.
    virtual void open(const LineSettings& settings) = 0;
    // Programs the line, discards what the receiver holds, raises DTR, raises
    // RTS unless "rs", and starts reception, transmission and modem watching.
    // With line_as_left, only starts them. Throws as open does.
    virtual void start() = 0;
    // Drops DTR and RTS, stops, frees the rings and gives the port back.
    // Never fails; closing a device that is not open does nothing.
    virtual void close() = 0;
    // Gives the port to the system for a while: DTR stays on, RTS goes off, the
    // line parameters stay programmed; the rings are freed. Never fails.
    virtual void suspend() = 0;
    // Takes the port back after suspend, with new empty rings, programmed and
    // started again as at open. False when the port could not be taken back.
    virtual bool resume() = 0;
    // Receive side. Takes up to max received bytes; never waits.
    virtual std::size_t read(char* out, std::size_t max) = 0;
    virtual std::size_t received() const = 0;
    // The errors recorded since the last call, and clears them (a hang-up stays).
    virtual ReceiveErrors take_errors() = 0;

    // Transmit side. Appends as many bytes as the ring has room for; never waits.
    virtual std::size_t write(std::string_view bytes) = 0;
    virtual std::size_t transmit_room() const = 0;
    // Bytes not yet on the line: the ring plus what the driver still holds.
    virtual std::size_t transmit_pending() const = 0;

    // The state of CTS, DSR and DCD. A device without modem lines (a
    // pseudo-terminal) is a null-modem cable: every line on.
    virtual ModemLines modem_lines() const = 0;
    // Whether the program waits on the modem lines (the opening's DSR and DCD
    // wait, a write held by a line, a command's copy): while it does, or while
    // bytes wait to go, a change of the lines notifies Events. Otherwise the
    // device need not look at them on its own: an idle port costs nothing.
    virtual void watch_lines(bool on) = 0;
    // The device went away (a USB adapter pulled, the peer hung up).
    virtual bool hung_up() const = 0;
};

class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    // The device behind port 1 (COM1) or 2 (COM2), not yet opened.
    virtual std::unique_ptr<SerialDevice> device_for(int port) = 0;
};
