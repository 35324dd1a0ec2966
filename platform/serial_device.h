#pragma once
// The serial port underneath the channel: a byte pipe with modem lines.
// SerialPorts hands out the device of COM1 or COM2; the POSIX implementation runs
// a real tty or pseudo-terminal, the simulated one runs on a test's clock.
#include <memory>

class SerialDevice {
public:
    virtual ~SerialDevice() = default;
};

class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    // The device behind port 1 (COM1) or 2 (COM2), not yet opened.
    virtual std::unique_ptr<SerialDevice> device_for(int port) = 0;
};
