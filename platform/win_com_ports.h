#pragma once
// COM1 and COM2 on Windows: the ports of those names, or the port that
// NAVETTE_COM1 / NAVETTE_COM2 names ("COM7", a device path, or a port on the
// network, "rfc2217://HOST:PORT" or "tcp://HOST:PORT").
#include <memory>
#include <string>

#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/network_address.h"
#include "platform/serial_device.h"

class ComPorts : public SerialPorts {
public:
    // The keyboard ends the waits of a network port's opening.
    ComPorts(Events& events, Keyboard& keyboard) : events_(events), keyboard_(keyboard) {}
    std::unique_ptr<SerialDevice> device_for(int port) override;

private:
    Events& events_;
    Keyboard& keyboard_;
    SystemResolver resolver_;
};

// A port by its device path (\\.\COM1), as a SerialDevice. An I/O thread owns
// the open port: overlapped reads and writes, the modem lines and the
// receiver's errors, with the same rings and waits as on Linux.
std::unique_ptr<SerialDevice> com_device(std::string path, Events& events);

// The device path of port 1 or 2.
std::string com_device_path(int port);

// The device path of a port name: "COM7" is \\.\COM7 (the only form that
// reaches COM10 and above); a path is kept as it is.
std::string com_path_for(std::string name);
