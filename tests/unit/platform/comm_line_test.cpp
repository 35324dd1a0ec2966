/*
 * Checks the conversions between the program's view of a serial line and the numbers of the
 * Windows comm API. On the way in, LineSettings become the parameters of a CommLine; on the way
 * back, modem status bits, open errors and receiver flags become ModemLines, ErrorCode and
 * ReceiveErrors. The tests feed in plain values, mostly from tables, and each conversion is
 * checked on its own.
 */
#include "platform/comm_line.h"

#include <gtest/gtest.h>

namespace {

// Sets only the fields the table varies; the others keep the defaults of LineSettings.
LineSettings settings_of(unsigned speed, Parity parity, int data_bits, StopBits stop_bits, bool rts_off = false) {
    LineSettings settings;
    settings.speed = speed;
    settings.parity = parity;
    settings.data_bits = data_bits;
    settings.stop_bits = stop_bits;
    settings.rts_off = rts_off;
    return settings;
}

struct LineCase {
    LineSettings settings;
    CommLine line;
};

// In the expected lines the fifth value is true exactly when there is a parity, mark and space
// included, and the sixth is the opposite of rts_off: the 4800 row passes true and expects false.
TEST(CommLine, SettingsBecomeTheDcbsLineParameters) {
    using namespace comm;
    const LineCase cases[] = {
        {settings_of(9600, Parity::none, 8, StopBits::one), {9600, 8, no_parity, one_stop_bit, false, true}},
        {settings_of(300, Parity::even, 7, StopBits::one), {300, 7, even_parity, one_stop_bit, true, true}},
        {settings_of(19200, Parity::odd, 7, StopBits::two), {19200, 7, odd_parity, two_stop_bits, true, true}},
        {settings_of(1200, Parity::mark, 7, StopBits::one), {1200, 7, mark_parity, one_stop_bit, true, true}},
        {settings_of(2400, Parity::space, 8, StopBits::one), {2400, 8, space_parity, one_stop_bit, true, true}},
        // One and a half stop bits exist only for 5-bit characters: two otherwise.
        {settings_of(110, Parity::none, 5, StopBits::one_and_half), {110, 5, no_parity, one5_stop_bits, false, true}},
        {settings_of(110, Parity::none, 7, StopBits::one_and_half), {110, 7, no_parity, two_stop_bits, false, true}},
        {settings_of(4800, Parity::even, 6, StopBits::one, true), {4800, 6, even_parity, one_stop_bit, true, false}},
    };
    for (const auto& c : cases) {
        // The data bits are needed in the trace because two rows share the speed 110.
        SCOPED_TRACE(::testing::Message() << c.settings.speed << " " << c.settings.data_bits);
        EXPECT_EQ(comm_line_for(c.settings), c.line);
    }
}

// The three values of ModemLines stand in the order CTS, DSR, RLSD. A default ModemLines has all
// three on, which the last check relies on.
TEST(CommLine, ModemStatusBitsAreTheLines) {
    EXPECT_EQ(modem_lines_from(0), (ModemLines{false, false, false}));
    EXPECT_EQ(modem_lines_from(comm::cts_on), (ModemLines{true, false, false}));
    EXPECT_EQ(modem_lines_from(comm::dsr_on), (ModemLines{false, true, false}));
    EXPECT_EQ(modem_lines_from(comm::rlsd_on), (ModemLines{false, false, true}));
    // The ring indicator (0x40) is no line of ours.
    EXPECT_EQ(modem_lines_from(comm::cts_on | comm::dsr_on | comm::rlsd_on | 0x40), ModemLines{});
}

// Errors that tell of a port in use, a refusal or a lack of memory have codes of their own; 2, 3
// and 123, which all say that the name leads to no device, share device_unavailable.
TEST(CommLine, OpenFailuresAreThePortsNumbers) {
    using namespace comm;
    const std::pair<std::uint32_t, ErrorCode> cases[] = {
        {access_denied, ErrorCode::file_already_open},  // what Windows says for a port in use
        {sharing_violation, ErrorCode::file_already_open},
        {busy, ErrorCode::file_already_open},
        {write_protect, ErrorCode::permission_denied},
        {privilege_not_held, ErrorCode::permission_denied},
        {not_enough_memory, ErrorCode::out_of_memory},
        {no_system_resources, ErrorCode::out_of_memory},
        {2, ErrorCode::device_unavailable},  // file not found
        {3, ErrorCode::device_unavailable},  // path not found
        {123, ErrorCode::device_unavailable},  // a name that is no name
    };
    for (auto [error, code] : cases) EXPECT_EQ(open_failure_of(error), code) << error;
}

// The first three fields go in, the last two must come out. Rows are filled by position and three
// neighbours are bools, so a swapped pair would still compile.
struct ErrorCase {
    std::uint32_t flags;
    Parity parity;
    bool report_parity;
    bool line_error;
    bool overflow;
};

// The two results are independent. overrun and rx_over set overflow, frame and break_seen set
// line_error, and a combination such as rx_parity | overrun with reporting on sets both.
TEST(CommLine, ReceiverFlagsBecomeLineErrorsAndOverflows) {
    using namespace comm;
    const ErrorCase cases[] = {
        {0, Parity::even, false, false, false},
        {overrun, Parity::even, false, false, true},  // lost by the driver: 69
        {rx_over, Parity::none, false, false, true},
        {frame, Parity::even, false, true, false},
        {break_seen, Parity::none, false, true, false},
        // A parity error counts only with "pe", or on a line without parity
        // (where it can only be a framing error).
        {rx_parity, Parity::even, false, false, false},
        {rx_parity, Parity::even, true, true, false},
        {rx_parity, Parity::none, false, true, false},
        {rx_parity | overrun, Parity::odd, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags);
        // Fresh settings on each pass keep one row's parity and reporting choice from leaking into
        // the next.
        LineSettings settings;
        settings.parity = c.parity;
        settings.report_parity_errors = c.report_parity;
        const ReceiveErrors errors = receive_errors_from(c.flags, settings);
        EXPECT_EQ(errors.line_error, c.line_error);
        EXPECT_EQ(errors.overflow, c.overflow);
    }
}

}  // namespace
