#pragma once
// The one record every operation reads and writes, with the platform behind
// small interfaces so that a test builds it from fakes.
#include <optional>
#include <string>

#include "app/error_trap.h"
#include "app/transfer_journal.h"
#include "platform/disk_file.h"
#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/text_screen.h"
#include "serial/serial_channel.h"

struct CommSettings {
    std::string speed_text;
    std::string port_name;
    bool operator==(const CommSettings&) const = default;
};

class ProgramState {
public:
    ProgramState(TextScreen& screen, Keyboard& keyboard, Events& events, Terminal& terminal, SerialPorts& ports)
        : screen(screen), keyboard(keyboard), events(events), terminal(terminal), channel(ports, events, keyboard) {}

    TextScreen& screen;
    Keyboard& keyboard;
    Events& events;
    Terminal& terminal;

    CommSettings settings;
    // The line the CNC transfers open with, composed only once config.dat has
    // been read or written whole: after a failed save the screen shows the new
    // choice while the controller's line keeps what config.dat still holds, and
    // with no readable config.dat it stays empty, so that a transfer reports
    // the port and speed as undefined instead of guessing them.
    std::string cnc_line_settings;
    int menu_row = 19;
    std::string current_label;
    std::string file_name;      // the name typed last, UTF-8
    std::optional<Key> last_key;

    ErrorTrap error_trap;
    Journal journal;
    SerialChannel channel;
    // The one disk file an operation has open. An operation keeps it here from
    // its opening on, never in a local, so that F1 and the general handler close
    // it with what was stored so far.
    std::optional<DiskFile> file;

    // Closes the file and the channel without reporting anything.
    void close_everything();
};
