/*
 * Builds small imitation /sys and /dev trees in a temporary directory and checks the serial ports
 * found there and the French text that describes them. FakeMachine creates the directories and
 * links; find_serial_ports and describe_serial_ports get its DeviceTree in place of the real
 * roots. The device nodes themselves are not created, so names have to be worked out from links
 * and sysfs entries alone. Results still read /dev/..., whatever the temporary path is. Each test
 * makes its own machine, so no state passes between them.
 */
#include "platform/serial_port_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/temp_dir.h"

// Failures show the ports, not their bytes.
void PrintTo(const SerialPortInfo& port, std::ostream* out) {
    *out << port.device << " (" << port.description << ")";
    for (const auto& name : port.by_id) *out << " <- " << name;
}

namespace {

namespace fs = std::filesystem;

// A /sys and /dev laid out as Linux lays them out: every tty of
// /sys/class/tty is a link into /sys/devices; a tty with hardware behind it
// has a "device" link to its parent device, which has a "driver" link.
class FakeMachine {
    TempDir dir_;  // before the tree, which is made of its path

public:
    DeviceTree tree{dir_.path() / "sys", dir_.path() / "dev"};

    // Both roots exist even before a tty is added, which makes a machine without ports different
    // from one whose sysfs cannot be read.
    FakeMachine() {
        fs::create_directories(tree.sys / "class" / "tty");
        fs::create_directories(tree.dev);
    }

    // A tty under the device sys/devices/<parent>, bound to driver.
    void add_tty(const std::string& name, const std::string& parent, const std::string& driver,
                 const std::map<std::string, std::string>& attributes = {}) {
        const fs::path device = tree.sys / "devices" / parent;
        // The tty sits two levels below its parent device, for example
        // devices/pnp0/00:04/tty/ttyS0; the "../.." link below depends on that depth.
        const fs::path tty = device / "tty" / name;
        fs::create_directories(tty);
        fs::create_directories(tree.sys / "bus" / "drivers" / driver);
        // Several ttys may share a parent, as ttyS1 and ttyS2 share platform/serial8250, and
        // creating the link a second time would throw. symlink_status looks at the link itself
        // rather than at what it points to.
        if (!fs::exists(fs::symlink_status(device / "driver")))
            fs::create_directory_symlink(fs::relative(tree.sys / "bus" / "drivers" / driver, device),
                                         device / "driver");
        // The target is resolved from the directory that holds the link, so from
        // devices/pnp0/00:04/tty/ttyS0 it leads back to devices/pnp0/00:04.
        fs::create_directory_symlink("../..", tty / "device");
        // One file per attribute, ending in a newline as sysfs values do, so the reader has to
        // strip it before it compares or prints the value.
        for (const auto& [file, value] : attributes) std::ofstream(tty / file) << value << "\n";
        link_class(name, tty);
    }

    // A tty with no device behind it (a virtual console, ptmx).
    void add_virtual(const std::string& name) {
        // No "device" link is made here, and that absence is what must keep these ttys out of the
        // list.
        const fs::path tty = tree.sys / "devices" / "virtual" / "tty" / name;
        fs::create_directories(tty);
        link_class(name, tty);
    }

    // What udev adds for a USB adapter.
    void add_by_id(const std::string& name, const std::string& target) {
        fs::create_directories(tree.dev / "serial" / "by-id");
        // The target is stored as given and need not exist. A relative one counts from
        // dev/serial/by-id, so "../../ttyUSB0" means dev/ttyUSB0.
        fs::create_symlink(target, tree.dev / "serial" / "by-id" / name);
    }

    // Puts a link directly in dev, so a relative target is a neighbour: "ttyS0" means dev/ttyS0.
    // The target may be another link, or one that leads back here.
    void add_dev_link(const std::string& name, const std::string& target) {
        fs::create_symlink(target, tree.dev / name);
    }

private:
    void link_class(const std::string& name, const fs::path& tty) {
        // Relative to the directory of the link, as in the real tree: class/tty/ttyS0 points to
        // ../../devices/pnp0/00:04/tty/ttyS0.
        fs::create_directory_symlink(fs::relative(tty, tree.sys / "class" / "tty"), tree.sys / "class" / "tty" / name);
    }
};

const char* const ftdi_id = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

// A PC with one on-board UART, the 8250 driver's empty placeholders, a USB
// adapter of each common kind and the usual virtual ttys.
void build_workshop_pc(FakeMachine& machine) {
    // The type attribute decides for this kind of port: 4 is listed, while the two placeholders
    // below have type 0 and must be left out although they have a driver and a port address.
    machine.add_tty("ttyS0", "pnp0/00:04", "serial", {{"type", "4"}, {"port", "0x3F8"}});
    machine.add_tty("ttyS1", "platform/serial8250", "serial8250", {{"type", "0"}, {"port", "0x2F8"}});
    machine.add_tty("ttyS2", "platform/serial8250", "serial8250", {{"type", "0"}, {"port", "0x3E8"}});
    // USB ttys get no type attribute, so nothing filters them by UART type and the driver's name
    // serves as their description.
    machine.add_tty("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0", "ftdi_sio");
    machine.add_tty("ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0", "cdc_acm");
    machine.add_virtual("tty0");
    machine.add_virtual("tty1");
    machine.add_virtual("ptmx");
    machine.add_by_id(ftdi_id, "../../ttyUSB0");
    machine.add_by_id("usb-Arduino__www.arduino.cc__0043_7523230313535-if00", "../../ttyACM0");
}

TEST(FindSerialPorts, ListsTheTtysWithHardwareBehindThemAndTheirStableNames) {
    FakeMachine machine;
    build_workshop_pc(machine);
    // Sorted by device name, not in the order the ttys were added. The placeholders and the
    // virtual ttys are missing, and a port without a by-id link has an empty list.
    const std::vector<SerialPortInfo> expected = {
        {"/dev/ttyACM0", "cdc_acm", {"/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_7523230313535-if00"}},
        {"/dev/ttyS0", "UART 16550A, port 0x3F8", {}},
        {"/dev/ttyUSB0", "ftdi_sio", {std::string("/dev/serial/by-id/") + ftdi_id}},
    };
    EXPECT_EQ(find_serial_ports(machine.tree), expected);
}

TEST(FindSerialPorts, SerialCorePortsAreTakenByTheirUartType) {
    struct Case {
        std::map<std::string, std::string> attributes;
        const char* description;  // nullptr: not a port
    };
    // The description is built from what is known: an unnamed type gives plain "UART", and a port
    // of 0x0 or no port file leaves the address out. Type 0 rejects the port even when an address
    // is present.
    const Case cases[] = {
        {{{"type", "4"}, {"port", "0x3F8"}}, "UART 16550A, port 0x3F8"},
        {{{"type", "1"}, {"port", "0x2F8"}}, "UART 8250, port 0x2F8"},
        {{{"type", "99"}, {"port", "0x0"}}, "UART"},  // a memory-mapped UART of a kind not named
        {{{"type", "4"}}, "UART 16550A"},
        {{{"type", "0"}, {"port", "0x3F8"}}, nullptr},  // nothing answered at that address
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description ? c.description : "none");
        FakeMachine machine;
        machine.add_tty("ttyS0", "pnp0/00:04", "serial", c.attributes);
        const auto ports = find_serial_ports(machine.tree);
        if (c.description == nullptr) {
            EXPECT_TRUE(ports.empty());
        } else {
            // Must be an ASSERT: the next line reads ports[0], which does not exist if the list is
            // empty.
            ASSERT_EQ(ports.size(), 1u);
            EXPECT_EQ(ports[0].description, c.description);
        }
    }
}

TEST(FindSerialPorts, NamesComeInNaturalOrder) {
    FakeMachine machine;
    // Added out of order on purpose. Comparing the names as plain text would put ttyS10 before
    // ttyS2; the digits have to be compared as numbers.
    for (const char* name : {"ttyUSB10", "ttyS10", "ttyUSB2", "ttyS2", "ttyS1"})
        machine.add_tty(name, std::string("usb/") + name, "pl2303");
    std::vector<std::string> devices;
    for (const auto& port : find_serial_ports(machine.tree)) devices.push_back(port.device);
    EXPECT_EQ(devices,
              (std::vector<std::string>{"/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
}

TEST(FindSerialPorts, ANameUdevMadeIsListedEvenWithoutItsSysfsEntry) {
    FakeMachine machine;
    // An absolute target, unlike the relative ones elsewhere, must be followed too. With no sysfs
    // entry there is no driver to name, hence the empty description below.
    machine.add_by_id("usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "/dev/ttyUSB3");
    const std::vector<SerialPortInfo> expected = {
        {"/dev/ttyUSB3", "", {"/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0"}}};
    EXPECT_EQ(find_serial_ports(machine.tree), expected);
}

TEST(FindSerialPorts, AMachineWithoutTheTreesHasNoPorts) {
    TempDir empty;
    // Neither directory is created, so the search must return an empty list rather than throw on a
    // missing path.
    EXPECT_TRUE(find_serial_ports(DeviceTree{empty.path() / "sys", empty.path() / "dev"}).empty());
}

TEST(FindSerialPorts, ControlBytesInADescriptorNameDoNotReachTheTerminal) {
    FakeMachine machine;
    machine.add_tty("ttyUSB0", "usb/ttyUSB0", "ftdi_sio");
    // ESC ] 0 ; text BEL is the sequence that sets a terminal's window title. Each of the two
    // control bytes has to become one question mark, while the printable characters between them
    // stay.
    machine.add_by_id("usb-Evil\x1b]0;owned\x07-if00", "../../ttyUSB0");
    const auto ports = find_serial_ports(machine.tree);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].by_id, (std::vector<std::string>{"/dev/serial/by-id/usb-Evil?]0;owned?-if00"}));
}

TEST(DescribeSerialPorts, ShowsThePortsWhatComOneAndTwoStandForAndHowToChoose) {
    FakeMachine machine;
    build_workshop_pc(machine);
    const std::string by_id = std::string("/dev/serial/by-id/") + ftdi_id;
    // COM1 is given by its by-id name, yet the mark must land on the line of ttyUSB0, which the
    // link leads to. COM2 names a type 0 placeholder, so it is reported as absent from the list.
    // The suggested command uses a by-id name, which stays with the adapter when its tty number
    // changes.
    EXPECT_EQ(describe_serial_ports(machine.tree, by_id, "/dev/ttyS1"),
              "Ports série de cette machine :\n"
              "  /dev/ttyACM0  cdc_acm\n"
              "    /dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_7523230313535-if00 -> /dev/ttyACM0\n"
              "  /dev/ttyS0    UART 16550A, port 0x3F8\n"
              "  /dev/ttyUSB0  ftdi_sio                 COM1\n"
              "    /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 -> /dev/ttyUSB0\n"
              "\n"
              "COM1 : /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 -> /dev/ttyUSB0\n"
              "COM2 : /dev/ttyS1 (absent de la liste)\n"
              "Pour choisir le port de COM1 : "
              "NAVETTE_COM1=/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_7523230313535-if00 navette\n"
              "(de même NAVETTE_COM2 ; voir man navette)\n");
}

TEST(DescribeSerialPorts, EachComLineSaysWhatItsNameLeadsTo) {
    FakeMachine machine;
    build_workshop_pc(machine);
    machine.add_dev_link("cnc", "ttyS0");      // a udev rule's own name
    machine.add_dev_link("loop_a", "loop_b");  // a loop of links must not hang
    machine.add_dev_link("loop_b", "loop_a");
    struct Case {
        const char* com1;
        const char* line;
        const char* mark;  // the device line that must end with " COM1", if any
    };
    // The cases cover a listed device, a link to one, a placeholder, a path outside /dev, two
    // network addresses and a link loop. Only the first two resolve to a listed port, so only they
    // have a mark.
    const Case cases[] = {
        {"/dev/ttyS0", "COM1 : /dev/ttyS0\n", "/dev/ttyS0    UART 16550A, port 0x3F8  COM1"},
        {"/dev/cnc", "COM1 : /dev/cnc -> /dev/ttyS0\n", "/dev/ttyS0    UART 16550A, port 0x3F8  COM1"},
        {"/dev/ttyS2", "COM1 : /dev/ttyS2 (absent de la liste)\n", nullptr},
        {"/tmp/com_a", "COM1 : /tmp/com_a (absent de la liste)\n", nullptr},
        {"rfc2217://serveur:7001", "COM1 : rfc2217://serveur:7001 (port réseau)\n", nullptr},
        {"tcp://[::1]:7002", "COM1 : tcp://[::1]:7002 (port réseau)\n", nullptr},
        {"/dev/loop_a", "COM1 : /dev/loop_a", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.com1);
        const std::string text = describe_serial_ports(machine.tree, c.com1, "/dev/ttyACM0");
        // The loop's expected text has no newline at its end: the line must begin this way, and
        // whatever follows the name is left open.
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_NE(text.find("COM2 : /dev/ttyACM0\n"), std::string::npos) << text;
        // Descriptions are padded to the longest one, here the 23 characters of "UART 16550A, port
        // 0x3F8", and two spaces come before the mark; cdc_acm has 7, so 18 spaces follow it.
        EXPECT_NE(text.find("  /dev/ttyACM0  cdc_acm                  COM2\n"), std::string::npos) << text;
        // The newline keeps this from matching the lines that merely mention COM1, where a colon
        // follows; only a mark at the end of a device line counts.
        EXPECT_EQ(text.find(" COM1\n") != std::string::npos, c.mark != nullptr) << text;
        if (c.mark) {
            EXPECT_NE(text.find(std::string(c.mark) + "\n"), std::string::npos) << text;
        }
    }
}

TEST(DescribeSerialPorts, BothComPortsOnOneDeviceAreMarkedOnItsLine) {
    FakeMachine machine;
    machine.add_tty("ttyUSB0", "usb/ttyUSB0", "ch341");
    // With a single port its own description is the longest, so just two spaces separate ch341
    // from the marks, and COM1 comes before COM2.
    EXPECT_NE(
        describe_serial_ports(machine.tree, "/dev/ttyUSB0", "/dev/ttyUSB0").find("  /dev/ttyUSB0  ch341  COM1 COM2\n"),
        std::string::npos);
}

TEST(DescribeSerialPorts, WithoutSysfsItSaysTheListCannotBeRead) {
    TempDir empty;
    const std::string text =
        describe_serial_ports(DeviceTree{empty.path() / "sys", empty.path() / "dev"}, "/dev/ttyS0", "/dev/ttyS1");
    // rfind limited to position 0 can match only at the very start, so the notice must open the
    // text. The COM lines still have to follow it.
    EXPECT_EQ(text.rfind("La liste des ports série n'est pas lisible ici (pas de /sys/class/tty", 0), 0u) << text;
    EXPECT_NE(text.find("COM1 : /dev/ttyS0"), std::string::npos) << text;
}

TEST(DescribeSerialPorts, AMachineWithoutPortsSaysSoAndStillShowsHow) {
    FakeMachine machine;
    // A virtual tty makes /sys/class/tty readable but offers no port, so the text must say there
    // are none, not that the list is unreadable. With no by-id name to suggest, the example falls
    // back to /dev/ttyUSB0.
    machine.add_virtual("tty1");
    EXPECT_EQ(describe_serial_ports(machine.tree, "/dev/ttyS0", "/dev/ttyS1"),
              "Aucun port série sur cette machine.\n"
              "\n"
              "COM1 : /dev/ttyS0 (absent de la liste)\n"
              "COM2 : /dev/ttyS1 (absent de la liste)\n"
              "Pour choisir le port de COM1 : NAVETTE_COM1=/dev/ttyUSB0 navette\n"
              "(de même NAVETTE_COM2 ; voir man navette)\n");
}

}  // namespace
