#pragma once
// The com-port option of telnet (RFC 2217): the commands that set a device
// server's serial line, and the state of that line as the server reports it.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/serial_device.h"
#include "platform/telnet_codec.h"

namespace com_port {
inline constexpr unsigned char set_baudrate = 1;
inline constexpr unsigned char set_datasize = 2;
inline constexpr unsigned char set_parity = 3;
inline constexpr unsigned char set_stopsize = 4;
inline constexpr unsigned char set_control = 5;
inline constexpr unsigned char notify_linestate = 6;
inline constexpr unsigned char notify_modemstate = 7;
inline constexpr unsigned char flowcontrol_suspend = 8;
inline constexpr unsigned char flowcontrol_resume = 9;
inline constexpr unsigned char set_linestate_mask = 10;
inline constexpr unsigned char set_modemstate_mask = 11;
inline constexpr unsigned char purge_data = 12;
// The server answers a command with its code plus this.
inline constexpr unsigned char from_server = 100;
}  // namespace com_port

// The serial line behind a device server, as the server last reported it.
struct ComPortLine {
    std::optional<unsigned> speed;
    std::optional<int> data_bits;
    std::optional<Parity> parity;
    std::optional<StopBits> stop_bits;
    // Unknown until the first report: no line counts as on before it.
    std::optional<ModemLines> lines;
    bool suspended = false;  // the server asked us to stop sending
    bool purged = false;     // the server said its receive buffer is purged
    // Receive errors reported since the last look.
    bool overrun = false;
    bool parity_error = false;
    bool framing_or_break = false;

    // Whether the four line parameters asked (or queried) at open have been answered.
    bool answered() const { return speed && data_bits && parity && stop_bits; }
};

// Everything the client asks when the line opens, in order: the line's speed
// and framing, no flow control, DTR on, RTS on unless "rs", reports of CTS,
// DSR and DCD and of the receive errors, then the server's receive buffer
// purged. A line to be used as left is only queried (value 0) and watched.
std::string com_port_opening(const LineSettings& settings);

// RTS as the settings say and the server's receive buffer purged, when a
// port given to a command for a while is taken back.
std::string com_port_taken_back(const LineSettings& settings);
// RTS off while the port is given to a command.
std::string com_port_let_go();
// DTR and RTS off when the port closes.
std::string com_port_closing();

// Takes one subnegotiation from the server into line. Unknown commands and
// malformed values change nothing.
void take_notice(const ComPortNotice& notice, ComPortLine& line);
