/*
 * Translates between the program's serial terms and the numbers of the Win32 comm API, in both
 * directions: settings into line parameters, and error numbers, modem status and receive flags
 * into the program's own types. The functions share no state and make no system call, so the
 * caller passes in what the system reported.
 */
#include "platform/comm_line.h"

namespace {

std::uint8_t parity_of(Parity parity) {
    switch (parity) {
    case Parity::odd: return comm::odd_parity;
    case Parity::even: return comm::even_parity;
    case Parity::mark: return comm::mark_parity;
    case Parity::space: return comm::space_parity;
    case Parity::none: break;
    }
    return comm::no_parity;
}

}  // namespace

CommLine comm_line_for(const LineSettings& settings) {
    CommLine line;
    line.baud = settings.speed;
    line.byte_size = static_cast<std::uint8_t>(settings.data_bits);
    line.parity = parity_of(settings.parity);
    // Checking follows the parity bit alone; whether an error found is then reported is decided in
    // receive_errors_from.
    line.check_parity = settings.parity != Parity::none;
    // One and a half stop bits exist only for 5-bit characters; otherwise it
    // is two, as the termios line has it.
    if (settings.stop_bits == StopBits::one_and_half)
        line.stop_bits = settings.data_bits == 5 ? comm::one5_stop_bits : comm::two_stop_bits;
    else
        line.stop_bits = settings.stop_bits == StopBits::two ? comm::two_stop_bits : comm::one_stop_bit;
    line.rts_on = !settings.rts_off;
    return line;
}

ErrorCode open_failure_of(std::uint32_t error) {
    switch (error) {
    case comm::access_denied:
    case comm::sharing_violation:
    case comm::busy: return ErrorCode::file_already_open;
    case comm::write_protect:
    case comm::privilege_not_held: return ErrorCode::permission_denied;
    case comm::not_enough_memory:
    case comm::outofmemory:
    case comm::no_system_resources: return ErrorCode::out_of_memory;
    default: return ErrorCode::device_unavailable;
    }
}

// RLSD is the API's name for DCD. A status of 0x30 gives CTS and DSR on, DCD off.
ModemLines modem_lines_from(std::uint32_t status) {
    return {(status & comm::cts_on) != 0, (status & comm::dsr_on) != 0, (status & comm::rlsd_on) != 0};
}

ReceiveErrors receive_errors_from(std::uint32_t flags, const LineSettings& settings) {
    const bool parity_counts = settings.parity == Parity::none || settings.report_parity_errors;
    ReceiveErrors errors;
    // The two results are independent: flags 0x6 on an even parity line without
    // report_parity_errors give an overflow and no line error.
    errors.overflow = (flags & (comm::rx_over | comm::overrun)) != 0;
    errors.line_error = (flags & (comm::frame | comm::break_seen)) != 0 || ((flags & comm::rx_parity) && parity_counts);
    return errors;
}
