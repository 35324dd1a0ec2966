#pragma once
// The serial devices of this machine as Linux shows them, for `navette --ports`:
// /sys/class/tty says which ttys have hardware behind them, /dev/serial/by-id
// gives the stable names udev makes for USB adapters. Nothing here opens a
// device: only directories are listed and links and sysfs attributes read.
#include <filesystem>
#include <string>
#include <vector>

// Where the two trees are: the machine's own, or a copy a test builds.
struct DeviceTree {
    std::filesystem::path sys = "/sys";
    std::filesystem::path dev = "/dev";
};

struct SerialPortInfo {
    std::string device;              // "/dev/ttyUSB0"
    std::string description;         // the driver, or the UART and its I/O port
    std::vector<std::string> by_id;  // the /dev/serial/by-id names that point to it
    bool operator==(const SerialPortInfo&) const = default;
};

// The ttys that have a device behind them, in natural order (ttyS2 before
// ttyS10). A serial-core port (one with a "type" file) counts only when a UART
// was found there: the 8250 driver makes ttyS0 to ttyS31 whether or not the
// machine has them, with type 0.
std::vector<SerialPortInfo> find_serial_ports(const DeviceTree& tree);

// The whole `--ports` text: the devices, which of them COM1 and COM2 (the
// names given) stand for, and how to choose another.
std::string describe_serial_ports(const DeviceTree& tree, const std::string& com1, const std::string& com2);
