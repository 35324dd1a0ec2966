#pragma once
// A Windows COM port in the program's terms: the line parameters its DCB gets
// from the settings, and what its modem status and error flags mean. Pure, so
// that parity, stop bits and the modem lines are tested without a port.
#include <cstdint>

#include "platform/serial_device.h"
#include "platform/error_code.h"
#include "platform/line_settings.h"

// The numbers of the Win32 comm API that these functions speak.
namespace comm {
inline constexpr std::uint8_t no_parity = 0, odd_parity = 1, even_parity = 2, mark_parity = 3, space_parity = 4;
inline constexpr std::uint8_t one_stop_bit = 0, one5_stop_bits = 1, two_stop_bits = 2;
inline constexpr std::uint32_t cts_on = 0x10, dsr_on = 0x20, rlsd_on = 0x80;
inline constexpr std::uint32_t rx_over = 0x1, overrun = 0x2, rx_parity = 0x4, frame = 0x8, break_seen = 0x10;
// The system's error numbers that opening a port can give, other than "no such port".
inline constexpr std::uint32_t access_denied = 5, not_enough_memory = 8, outofmemory = 14, write_protect = 19,
                               sharing_violation = 32, busy = 170, privilege_not_held = 1314,
                               no_system_resources = 1450;
}  // namespace comm

// The fields of a DCB that the settings decide. Everything else of the DCB is
// fixed: binary, no flow control by the driver (the program watches the
// lines itself), no error replacement, no abort on error.
struct CommLine {
    std::uint32_t baud = 9600;
    std::uint8_t byte_size = 8;
    std::uint8_t parity = comm::no_parity;
    std::uint8_t stop_bits = comm::one_stop_bit;
    bool check_parity = false;
    bool rts_on = true;
    friend constexpr bool operator==(const CommLine&, const CommLine&) = default;
};

CommLine comm_line_for(const LineSettings& settings);

// Why a port could not be opened, from CreateFile's error: Windows answers
// "access denied" for a port that another program holds (55); anything that
// is not about permission or memory means there is no such port (68).
ErrorCode open_failure_of(std::uint32_t error);

// GetCommModemStatus' bits as the lines CTS, DSR and DCD.
ModemLines modem_lines_from(std::uint32_t status);

// ClearCommError's flags as what the receiver recorded: bytes lost by the
// driver are an overflow (69); framing and break are line errors, and so is a
// parity error when the line has no parity bit or "pe" asks for them.
ReceiveErrors receive_errors_from(std::uint32_t flags, const LineSettings& settings);
