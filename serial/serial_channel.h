#pragma once
// An open RS-232 port driven from a settings text such as
// "COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100". Every failure is thrown
// as Failure{ErrorCode}. Waits block (never spin) and watch the keyboard: a
// pending F1 or F2 ends a read that waits for a byte (Abandon / ShowHelp).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/serial_device.h"

enum class Direction { input, output };

class SerialChannel {
public:
    SerialChannel(SerialPorts& ports, Events& events, Keyboard& keyboard);
    ~SerialChannel();

    // Throws 52, 64, 55, 7, 68, 70 or 24.
    void open_serial(std::string_view settings_text, Direction direction);
    bool is_open() const;

    std::string read_bytes(std::size_t count);
    std::size_t bytes_waiting();
    bool at_end();
    std::string read_line();

    void write_text(std::string_view text);
    void write_line(std::string_view text);

    // Closes and gives the port back. With quiet, nothing is ever thrown (F1 and
    // the general handler close this way); otherwise a CTRL+Z that could not be
    // written is reported as 24 after the port has been given back.
    void close_channel(bool quiet = false);

    // Around a command that writes to the port device itself.
    void suspend_ports();
    void resume_ports();
    // The host path of the suspended port, for the command's own writes.
    std::string device_path() const;

private:
    struct State;
    enum class LineWait { ready, timed_out, hung_up };

    State& usable();
    void report_errors();
    void wait_for_input();
    std::optional<char> read_byte();
    std::string_view plain_run();
    void encode(std::string_view text, std::string& out);
    LineWait transmit(std::string_view bytes);
    // Throws what a write that ended so reports.
    static void finish_write(LineWait wait);
    template <class Ready>
    LineWait wait_on_line(Ready ready);
    bool open_lines_up();
    void drain();

    SerialPorts& ports_;
    Events& events_;
    Keyboard& keyboard_;
    std::unique_ptr<State> state_;
};
