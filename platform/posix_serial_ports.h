#pragma once
// COM1 and COM2 on the host: NAVETTE_COM1 / NAVETTE_COM2 or /dev/ttyS0, /dev/ttyS1.
#include <string>

#include "platform/events.h"
#include "platform/serial_device.h"

// The host path of port 1 or 2.
std::string com_device_path(int port);

class PosixSerialPorts : public SerialPorts {
public:
    explicit PosixSerialPorts(Events& events) : events_(events) {}
    std::unique_ptr<SerialDevice> device_for(int port) override;

private:
    Events& events_;
};
