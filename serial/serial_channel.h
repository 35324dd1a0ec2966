#pragma once
// An open RS-232 port driven from a settings text such as
// "COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100". Every failure is thrown
// as Failure{ErrorCode}. Waits block (never spin) and watch the keyboard: a
// pending F1 or F2 ends a read that waits for a byte, and a write or a close
// that waits on a line that takes nothing (Abandon / ShowHelp).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/serial_device.h"
#include "serial/port_writer.h"

enum class Direction { input, output };

// A wait that ended in a time-out (24): the modem line that stayed off.
struct LineTimeout {
    std::string_view line;  // "CTS", "DSR" or "DCD"
    Millis off_for = 0;
    std::uint64_t after_bytes = 0;  // what the line had carried before it
};

// What the line carried since it was last looked at, for the transfer journal.
struct LineTally {
    std::uint64_t bytes = 0;  // received and sent
    std::optional<LineTimeout> timeout;  // the last one
};

class SerialChannel {
public:
    SerialChannel(SerialPorts& ports, Events& events, Keyboard& keyboard);
    ~SerialChannel();

    // Throws bad_file_name_or_number (52) for an empty text, bad_file_name
    // (64) for a malformed one or a line the port cannot run, file_already_open
    // (55) when the port is held, out_of_memory (7), device_unavailable (68),
    // permission_denied (70), or device_timeout (24) when DSR or DCD stays off.
    void open_serial(std::string_view settings_text, Direction direction);
    bool is_open() const;

    std::string read_bytes(std::size_t count);
    std::size_t bytes_waiting();
    bool at_end();
    // The next line; valid until the next read.
    const std::string& read_line();

    // The text by the text rules (write_line adds the line end). While the
    // transmitter is busy, writes are gathered and handed over together, so
    // a failure may be told by a later write or by the close: device_timeout
    // (24) when a watched line stays off past its time-out, device_io_error
    // (57) when the device went away. A line that is on but slow, or pauses,
    // is waited on for as long as it takes.
    void write_text(std::string_view text);
    void write_line(std::string_view text);

    // Sends the CTRL+Z of an ASCII output channel, waits until every byte has
    // left the line, however slowly it goes, then gives the port back. What
    // could not be sent is reported after that: device_timeout (24) when a
    // watched line stayed off past its time-out, device_io_error (57) when the
    // device went away; F1 or F2 during the wait gives up (Abandon, ShowHelp)
    // with what was sent so far. With quiet (F1, F2 and the general handler
    // close this way) what is queued gets a moment to leave, no CTRL+Z
    // follows a write that was cut, and nothing is thrown.
    void close_channel(bool quiet = false);

    // Around a command that may write to the port itself.
    void suspend_ports();
    void resume_ports();
    // The command's writes to port 1 or 2: through the suspended channel's
    // device when it holds that port (taken back for the while, its line as
    // the channel programmed it), otherwise through the port's own device,
    // taken with the line as the system left it. Throws what open_serial's
    // device throws, and device_io_error (57) for a suspended port that
    // cannot be taken back.
    PortWriter writer_for(int port);

    // Called before each wait of the channel (for room, for a byte, for the
    // lines), when a frame may be drawn: what the screen must show by then
    // (an echo kept back) is shown. Empty: nothing.
    void show_before_waits(std::function<void()> show);

    // What the line carried since the last call; counting starts again.
    LineTally take_tally() { return std::exchange(tally_, {}); }

private:
    struct State;
    enum class LineWait { ready, timed_out, hung_up };

    State& usable();
    void report_errors();
    void wait_for_input();
    std::optional<char> read_byte();
    std::string_view plain_run();
    void encode(std::string_view text, std::string& out);
    void hand_over_when_due();
    LineWait hand_over(Millis give_up_at = forever);
    // Every wait of the channel: what is to be shown is shown first.
    void wait_until(Millis deadline);
    // Throws what a write that ended so reports.
    static void finish_write(LineWait wait);
    template <class Ready>
    LineWait wait_on_line(Ready ready, Millis give_up_at);
    bool open_lines_up();
    LineWait drain(Millis give_up_at = forever);

    SerialPorts& ports_;
    Events& events_;
    Keyboard& keyboard_;
    std::unique_ptr<State> state_;
    std::function<void()> show_;
    LineTally tally_;
};
