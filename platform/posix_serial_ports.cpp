/*
 * Picks a port's name, then wraps it, still unopened, in a network or tty device.
 */
#include "platform/posix_serial_ports.h"

#include <cstdlib>

#include "platform/network_device.h"
#include "platform/tty_device.h"

std::string com_device_path(int port) {
    const char* name = port == 1 ? "NAVETTE_COM1" : "NAVETTE_COM2";
    // A variable set but empty counts as unset.
    if (const char* path = std::getenv(name); path && *path) return path;
    return port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
}

std::unique_ptr<SerialDevice> PosixSerialPorts::device_for(int port) {
    std::string name = com_device_path(port);
    // Null here means no network address: the name is then a tty's path.
    if (auto device = network_port(name, events_, keyboard_, resolver_)) return device;
    return std::make_unique<TtyDevice>(std::move(name), events_);
}
