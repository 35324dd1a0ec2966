/*
 * Turns a port number into a serial device: an environment variable or the default name gives a
 * path, the network is offered it first, and a path declined there goes to the local device.
 */
#include "platform/win_com_ports.h"

#include <cctype>
#include <cstdlib>

#include "platform/network_device.h"

std::string com_path_for(std::string name) {
    const bool bare = name.size() > 3 && std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
                      std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
                      std::toupper(static_cast<unsigned char>(name[2])) == 'M' &&
                      name.find_first_not_of("0123456789", 3) == std::string::npos;
    return bare ? "\\\\.\\" + name : name;
}

std::string com_device_path(int port) {
    const char* name = port == 1 ? "NAVETTE_COM1" : "NAVETTE_COM2";
    // A variable set to nothing counts as unset.
    if (const char* value = std::getenv(name); value && *value) return com_path_for(value);
    return port == 1 ? "\\\\.\\COM1" : "\\\\.\\COM2";
}

std::unique_ptr<SerialDevice> ComPorts::device_for(int port) {
    std::string path = com_device_path(port);
    if (auto device = network_port(path, events_, keyboard_, resolver_)) return device;
    return com_device(std::move(path), events_);
}
