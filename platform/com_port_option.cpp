/*
 * Turns line settings into the telnet commands that carry them to a device server, and folds the
 * server's answers back into a ComPortLine. The functions that build commands keep no state: they
 * gather their commands in one string, in sending order, and return it. The parity and stop size
 * tables serve both directions, so a code sent at opening is read back through the same pairs.
 * Answers are taken one at a time and in whatever order they come, each touching only its own
 * fields of the line.
 */
#include "platform/com_port_option.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// RFC 2217's numbers for the parities and stop sizes.
constexpr std::array<std::pair<Parity, unsigned char>, 5> parity_codes{{
    {Parity::none, 1}, {Parity::odd, 2}, {Parity::even, 3}, {Parity::mark, 4}, {Parity::space, 5}}};
// The codes are not in order of length: one and a half stop bits is 3, after two, so the value has
// to be looked up, not computed.
constexpr std::array<std::pair<StopBits, unsigned char>, 3> stop_codes{{
    {StopBits::one, 1}, {StopBits::two, 2}, {StopBits::one_and_half, 3}}};

// These five are values of the single command set_control. Each command carries one of them, which
// is why opening sends it three times: flow control, DTR, then RTS.
constexpr unsigned char no_flow_control = 1;
constexpr unsigned char dtr_on = 8;
constexpr unsigned char dtr_off = 9;
constexpr unsigned char rts_on = 11;
constexpr unsigned char rts_off = 12;
// These bits serve twice: in the mask sent at opening, and to read the state byte of each modem
// notification.
constexpr unsigned char modem_cts = 0x10;
constexpr unsigned char modem_dsr = 0x20;
constexpr unsigned char modem_dcd = 0x80;
// A server may report only what the mask lets through: with the change bits
// in it, lines all going off still make a report.
constexpr unsigned char modem_changes = 0x01 | 0x02 | 0x08;
constexpr unsigned char line_overrun = 0x02;
constexpr unsigned char line_parity = 0x04;
constexpr unsigned char line_framing = 0x08;
constexpr unsigned char line_break = 0x10;
constexpr unsigned char purge_receive = 1;

// The value must have a row in the table, since the search result is used without a test for the
// end. A new Parity or StopBits value needs its row here first.
template <class Value, std::size_t n>
unsigned char code_of(const std::array<std::pair<Value, unsigned char>, n>& table, Value value) {
    return std::find_if(table.begin(), table.end(), [&](auto& row) { return row.first == value; })->second;
}

// The code comes from the server, so an unknown one is an expected case and gives nullopt.
template <class Value, std::size_t n>
std::optional<Value> value_of(const std::array<std::pair<Value, unsigned char>, n>& table, unsigned char code) {
    auto row = std::find_if(table.begin(), table.end(), [&](auto& entry) { return entry.second == code; });
    if (row == table.end()) return std::nullopt;
    return row->first;
}

std::string one_byte(unsigned char value) { return std::string(1, static_cast<char>(value)); }

}  // namespace

// Only RTS and the purge are sent: speed, framing and DTR are not set again here.
std::string com_port_taken_back(const LineSettings& settings) {
    std::string out;
    TelnetCodec::com_port_command(com_port::set_control, one_byte(settings.rts_off ? rts_off : rts_on), out);
    TelnetCodec::com_port_command(com_port::purge_data, one_byte(purge_receive), out);
    return out;
}

std::string com_port_let_go() {
    std::string out;
    TelnetCodec::com_port_command(com_port::set_control, one_byte(rts_off), out);
    return out;
}

std::string com_port_closing() {
    std::string out;
    TelnetCodec::com_port_command(com_port::set_control, one_byte(dtr_off), out);
    TelnetCodec::com_port_command(com_port::set_control, one_byte(rts_off), out);
    return out;
}

std::string com_port_opening(const LineSettings& settings) {
    std::string out;
    auto send = [&](unsigned char command, const std::string& value) {
        TelnetCodec::com_port_command(command, value, out);
    };
    if (settings.line_as_left) {
        // The queries use the same command codes as the settings, so their answers fill the same
        // fields and answered() works for both kinds of opening. The zeros are built by count
        // because a literal would end at its first NUL.
        for (unsigned char query : {com_port::set_baudrate, com_port::set_datasize, com_port::set_parity,
                                    com_port::set_stopsize})
            send(query, query == com_port::set_baudrate ? std::string(4, '\0') : std::string(1, '\0'));
    } else {
        const std::uint32_t speed = settings.speed;
        // Four bytes, highest first: 9600 is 0x2580 and goes out as 00 00 25 80.
        send(com_port::set_baudrate, {static_cast<char>(speed >> 24), static_cast<char>(speed >> 16),
                                      static_cast<char>(speed >> 8), static_cast<char>(speed)});
        send(com_port::set_datasize, one_byte(static_cast<unsigned char>(settings.data_bits)));
        send(com_port::set_parity, one_byte(code_of(parity_codes, settings.parity)));
        send(com_port::set_stopsize, one_byte(code_of(stop_codes, settings.stop_bits)));
        send(com_port::set_control, one_byte(no_flow_control));
        send(com_port::set_control, one_byte(dtr_on));
        send(com_port::set_control, one_byte(settings.rts_off ? rts_off : rts_on));
    }
    // The mask comes to 0xBB: 0xB0 for the three levels and 0x0B for their change bits.
    send(com_port::set_modemstate_mask, one_byte(modem_cts | modem_dsr | modem_dcd | modem_changes));
    send(com_port::set_linestate_mask, one_byte(line_overrun | line_parity | line_framing | line_break));
    if (!settings.line_as_left) send(com_port::purge_data, one_byte(purge_receive));
    return out;
}

void take_notice(const ComPortNotice& notice, ComPortLine& line) {
    const std::string& value = notice.value;
    // To be called only once the size is known to be 1, so that it reads a byte the server really
    // sent.
    auto first = [&] { return static_cast<unsigned char>(value[0]); };
    // Codes below 100 are not answers. Above, the subtraction gives back the client's command: 101
    // becomes 1, set_baudrate.
    if (notice.command < com_port::from_server) return;
    switch (notice.command - com_port::from_server) {
    case com_port::set_baudrate:
        if (value.size() == 4) {
            std::uint32_t speed = 0;
            // The cast to unsigned char matters: where char is signed, the 0x80 of 00 00 25 80
            // would extend to 0xFFFFFF80 and spoil the higher bytes.
            for (char c : value) speed = speed << 8 | static_cast<unsigned char>(c);
            line.speed = speed;
        }
        return;
    case com_port::set_datasize:
        if (value.size() == 1 && first() >= 5 && first() <= 8) line.data_bits = first();
        return;
    case com_port::set_parity:
        if (value.size() == 1) {
            // Assigned only when the code is known, so a bad answer does not erase a parity
            // already reported.
            if (auto parity = value_of(parity_codes, first())) line.parity = parity;
        }
        return;
    case com_port::set_stopsize:
        if (value.size() == 1) {
            if (auto stop = value_of(stop_codes, first())) line.stop_bits = stop;
        }
        return;
    case com_port::notify_modemstate:
        // Each report replaces all three levels; the change bits are not looked at.
        if (value.size() == 1)
            line.lines = ModemLines{(first() & modem_cts) != 0, (first() & modem_dsr) != 0, (first() & modem_dcd) != 0};
        return;
    case com_port::notify_linestate:
        if (value.size() == 1) {
            // Errors add up: a later report without the bit leaves an earlier error standing until
            // the reader of the line clears it.
            line.overrun = line.overrun || (first() & line_overrun);
            line.parity_error = line.parity_error || (first() & line_parity);
            line.framing_or_break = line.framing_or_break || (first() & (line_framing | line_break));
        }
        return;
    case com_port::purge_data: line.purged = true; return;
    case com_port::flowcontrol_suspend: line.suspended = true; return;
    case com_port::flowcontrol_resume: line.suspended = false; return;
    default: return;
    }
}
