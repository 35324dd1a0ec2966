#include <string>

#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "app/transfer_journal.h"
#include "pclink/pc_link.h"

namespace {

constexpr char end_of_file[] = "\x1a";  // CTRL+Z: the receiver stores every line before it

}  // namespace

void send_to_pc(ProgramState& state) {
    clear_to_ground_then_white_on_black(state, 22, 1, 78);
    state.file_name = ask_text(state, 16, "Fichier à transférer ");

    state.error_trap.arm(Handler::general);
    begin_transfer(state, pc_line_settings(state.settings));
    // Opened before the T wait, so that a missing file is reported before the
    // other PC is made to wait, and nothing is sent.
    open_transfer_file(state, DiskFile::Mode::read);
    wait_for_t(state, 22, 17, "METTEZ LE PC EN MODE RECEPTION ET TAPEZ SUR  T");
    clear_to_ground_then_white_on_black(state, 22, 1, 78);

    state.channel.open_serial(pc_line_settings(state.settings), Direction::output);
    {
        LineEcho echo(state);
        while (!state.file->at_end()) {
            const std::string& line = state.file->read_line();
            state.channel.write_line(line);
            count_line(state);
            echo.echo(line);
            step_boundary(state.keyboard);
        }
    }
    clear_field(state, 22, 1, 80);

    state.channel.write_line(end_of_file);
    state.file->close();
    state.file.reset();
    // Not quiet: its own CTRL+Z that cannot be sent is reported (see close_channel).
    state.channel.close_channel();
    end_transfer(state);
    finish_operation(state, Pause::one_second);
}
