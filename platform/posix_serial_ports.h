#pragma once
// COM1 and COM2 on the host: NAVETTE_COM1 / NAVETTE_COM2 or /dev/ttyS0,
// /dev/ttyS1. A name "rfc2217://HOST:PORT" or "tcp://HOST:PORT" is a port on
// the network.
#include <string>

#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/network_address.h"
#include "platform/serial_device.h"

// The host path of port 1 or 2.
std::string com_device_path(int port);

class PosixSerialPorts : public SerialPorts {
public:
    // The keyboard ends the waits of a network port's opening.
    PosixSerialPorts(Events& events, Keyboard& keyboard) : events_(events), keyboard_(keyboard) {}
    std::unique_ptr<SerialDevice> device_for(int port) override;

private:
    Events& events_;
    Keyboard& keyboard_;
    SystemResolver resolver_;
};
