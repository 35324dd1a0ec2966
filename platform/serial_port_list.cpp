#include "platform/serial_port_list.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The kernel's numbers for the UARTs a PC serial port usually has (the "type"
// attribute of a serial-core port); 0 means no UART answered there.
struct UartName {
    int type;
    const char* name;
};
constexpr UartName uart_names[] = {{1, "8250"},
                                   {2, "16450"},
                                   {3, "16550"},
                                   {4, "16550A"},
                                   {6, "16650"},
                                   {7, "16650V2"},
                                   {8, "16750"},
                                   {10, "16C950"},
                                   {14, "NS16550A"}};

// Names come from USB descriptors through udev: a control byte in one must not
// reach the operator's terminal.
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    return out;
}

// The first line of a sysfs attribute, empty when it cannot be read.
std::string attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool is_link(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

// ttyS2 before ttyS10: the name's text, then the number it ends with.
bool natural_less(const std::string& a, const std::string& b) {
    auto split = [](const std::string& name) {
        const auto digits = name.find_last_not_of("0123456789") + 1;
        const std::string number = name.substr(digits);
        return std::pair{name.substr(0, digits), number.empty() ? -1L : std::stol(number.substr(0, 9))};
    };
    return split(a) < split(b);
}

std::string describe_uart(const fs::path& entry, const std::string& type) {
    std::string text = "UART";
    for (const auto& uart : uart_names)
        if (type == std::to_string(uart.type)) text += std::string(" ") + uart.name;
    const std::string port = attribute(entry / "port");
    if (!port.empty() && port != "0x0") text += ", port " + port;
    return text;
}

// A device's entry in /sys/class/tty, or nothing when no hardware is behind it.
std::optional<SerialPortInfo> port_of(const fs::path& entry) {
    if (!is_link(entry / "device")) return std::nullopt;  // virtual consoles, ptys
    SerialPortInfo port{"/dev/" + entry.filename().string(), {}, {}};
    if (std::error_code error; fs::exists(entry / "type", error)) {
        const std::string type = attribute(entry / "type");
        if (type == "0") return std::nullopt;
        port.description = describe_uart(entry, type);
    } else if (const fs::path driver = entry / "device" / "driver"; is_link(driver)) {
        std::error_code error;
        port.description = fs::read_symlink(driver, error).filename().string();
    }
    return port;
}

// Where a name under /dev leads in the tree, following its links (a few at
// most: a loop of links must not hang the listing). Other names are kept.
std::string resolve(const DeviceTree& tree, std::string name) {
    for (int hops = 0; hops < 8 && name.starts_with("/dev/"); ++hops) {
        const fs::path in_tree = tree.dev / name.substr(5);
        if (!is_link(in_tree)) break;
        std::error_code error;
        const fs::path target = fs::read_symlink(in_tree, error);
        if (error) break;
        name = (target.is_absolute() ? target : fs::path(name).parent_path() / target).lexically_normal().string();
    }
    return name;
}

// The COM ports that a device stands for, as "COM1", "COM2" or "COM1 COM2".
std::string marks(const std::string& device, const std::string (&resolved)[2]) {
    std::string text;
    for (int i = 0; i < 2; ++i)
        if (resolved[i] == device) text += (text.empty() ? "COM" : " COM") + std::to_string(i + 1);
    return text;
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

std::vector<SerialPortInfo> find_serial_ports(const DeviceTree& tree) {
    std::map<std::string, SerialPortInfo, decltype(&natural_less)> ports(&natural_less);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(tree.sys / "class" / "tty", error))
        if (auto port = port_of(entry.path())) ports.emplace(port->device, *port);

    const std::string by_id = "/dev/serial/by-id";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tree.dev / "serial" / "by-id", error))
        if (is_link(entry.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const std::string link = by_id + "/" + name;
        const std::string device = printable(resolve(tree, link));
        // udev made the link, so the device is real even if sysfs missed it.
        ports.try_emplace(device, SerialPortInfo{device, {}, {}}).first->second.by_id.push_back(printable(link));
    }

    std::vector<SerialPortInfo> list;
    for (auto& [device, port] : ports) list.push_back(std::move(port));
    return list;
}

std::string describe_serial_ports(const DeviceTree& tree, const std::string& com1, const std::string& com2) {
    const std::vector<SerialPortInfo> ports = find_serial_ports(tree);
    const std::string given[2] = {com1, com2};
    const std::string resolved[2] = {resolve(tree, com1), resolve(tree, com2)};

    std::size_t device_width = 0, description_width = 0;
    for (const auto& port : ports) {
        device_width = std::max(device_width, port.device.size());
        description_width = std::max(description_width, port.description.size());
    }
    std::string text;
    std::error_code error;
    if (!fs::is_directory(tree.sys / "class" / "tty", error)) {
        // No sysfs: a container without /sys, or Windows, which lists its
        // ports elsewhere.
        text +=
            "La liste des ports série n'est pas lisible ici (pas de /sys/class/tty ; sous Windows :\n"
            "Gestionnaire de périphériques, Ports (COM et LPT)).\n";
    } else if (ports.empty()) {
        text += "Aucun port série sur cette machine.\n";
    } else {
        text += "Ports série de cette machine :\n";
        for (const auto& port : ports) {
            std::string line = "  " + padded(port.device, device_width + 2) +
                               padded(port.description, description_width + 2) + marks(port.device, resolved);
            text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
            for (const auto& name : port.by_id) text += "    " + name + " -> " + port.device + "\n";
        }
    }

    text += "\n";
    for (int i = 0; i < 2; ++i) {
        const auto listed = [&](const SerialPortInfo& port) { return port.device == resolved[i]; };
        std::string line = "COM" + std::to_string(i + 1) + " : " + printable(given[i]);
        if (resolved[i] != given[i]) line += " -> " + printable(resolved[i]);
        if (given[i].find("://") != std::string::npos)
            line += " (port réseau)";
        else if (std::none_of(ports.begin(), ports.end(), listed))
            line += " (absent de la liste)";
        text += line + "\n";
    }

    // A by-id name stays the same whichever USB socket the adapter is put in,
    // so it is the one to suggest.
    std::string example = "/dev/ttyUSB0";
    if (!ports.empty()) example = ports.front().device;
    for (const auto& port : ports)
        if (!port.by_id.empty()) {
            example = port.by_id.front();
            break;
        }
    text += "Pour choisir le port de COM1 : NAVETTE_COM1=" + example +
            " navette\n(de même NAVETTE_COM2 ; voir man navette)\n";
    return text;
}
