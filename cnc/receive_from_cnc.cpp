#include <string>

#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "app/transfer_journal.h"

namespace {

constexpr char nul = 0;
constexpr char line_feed = 10;
constexpr char dc3 = 19;  // the controller's end of program

// A complete line: shown alone on row 22 as a black band (15/0 in force), then
// stored as it came.
void store_line(ProgramState& state, const std::string& received_line) {
    clear_field(state, 22, 1, 80);
    state.screen.move_to(22, 1);
    state.screen.write_bytes(std::string_view(received_line).substr(0, received_line.size() - 1));
    state.file->write_text(received_line);
    count_line(state);
}

}  // namespace

void receive_from_cnc(ProgramState& state) {
    ask_storage_name(state, 15);
    // The overwrite question, where it was asked, does not stay for the transfer.
    clear_to_ground_then_white_on_black(state, 16, 45, 30);

    state.error_trap.arm(Handler::general);
    begin_transfer(state, state.cnc_line_settings);
    open_transfer_file(state, DiskFile::Mode::write);
    wait_for_t(state, 22, 16, "TAPER SUR  T  ET METTEZ LE NUM EN MODE DECHARGEMENT");
    state.screen.set_colours(black_on_cyan);
    clear_field(state, 22, 1, 78);

    state.channel.open_serial(state.cnc_line_settings, Direction::input);
    state.screen.set_colours(white_on_black);

    // Every byte is looked at alone: a block read would lose the lines before a
    // CTRL+Z that arrived in the same block, since the channel's end of data
    // throws away what the read had gathered.
    std::string received_line;
    for (;;) {
        const char received_char = state.channel.read_bytes(1).front();
        step_boundary(state.keyboard);
        if (received_char == dc3) break;
        if (received_char == nul) continue;
        received_line += received_char;
        if (received_char == line_feed) {
            store_line(state, received_line);
            received_line.clear();
        }
    }

    // A line still being assembled at the end of the program is not stored.
    state.file->close();
    state.file.reset();
    state.channel.read_bytes(state.channel.bytes_waiting());
    state.channel.close_channel();
    end_transfer(state);
    finish_operation(state, Pause::one_second);
}
