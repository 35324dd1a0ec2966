#pragma once
// The line parameters and options of a serial channel, as read from a settings
// text such as "COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100".
#include <cstddef>
#include <cstdint>

enum class Parity { none, odd, even, mark, space };
enum class StopBits { one, one_and_half, two };

struct LineSettings {
    int port = 1;  // 1 (COM1) or 2 (COM2)
    // As written; whether the line can run at it is checked once the port is held.
    unsigned speed = 300;
    Parity parity = Parity::even;
    int data_bits = 7;
    StopBits stop_bits = StopBits::one;

    bool rts_off = false;
    bool ascii = false;
    // "bin" given: every character goes out as it is, "lf" included.
    bool explicit_binary = false;
    bool lf_after_cr = false;
    bool report_parity_errors = false;

    // Milliseconds; 0 means the line is not watched.
    std::uint16_t cts_timeout = 1000;
    std::uint16_t dsr_timeout = 1000;
    std::uint16_t dcd_timeout = 0;
    std::uint16_t open_timeout = 10000;

    std::size_t receive_buffer = 512;
    std::size_t transmit_buffer = 512;

    // Not from a settings text: a command writes to a port that no channel
    // programmed (a COPY to COM1 from the interpreter), so the device keeps
    // the line, DTR and RTS as the system left them.
    bool line_as_left = false;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};
