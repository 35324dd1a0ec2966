#pragma once
// The one record every operation reads and writes, with the platform behind
// small interfaces so that a test builds it from fakes.
#include <optional>
#include <string>

#include "app/error_trap.h"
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
    std::string cnc_line_settings;
    int menu_row = 19;
    std::string current_label;
    std::string file_name;      // the name typed last, UTF-8
    std::optional<Key> last_key;

    ErrorTrap error_trap;
    SerialChannel channel;
    // The one disk file an operation has open; closed by F1 and the general handler.
    std::optional<DiskFile> file;

    // Closes the file and the channel without reporting anything.
    void close_everything();
};
