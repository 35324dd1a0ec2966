#include <string>

#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "app/transfer_journal.h"
#include "pclink/pc_link.h"

void receive_from_pc(ProgramState& state) {
    // After O the overwrite question stays on screen for the whole reception.
    ask_storage_name(state, 14);

    state.error_trap.arm(Handler::general);
    begin_transfer(state, pc_line_settings(state.settings));
    open_transfer_file(state, DiskFile::Mode::write);
    wait_for_t(state, 22, 17, "TAPEZ SUR  T  ET METTEZ LE PC EN MODE EMISSION");
    clear_to_ground_then_white_on_black(state, 22, 1, 78);

    state.channel.open_serial(pc_line_settings(state.settings), Direction::input);
    // The sender's CTRL+Z ends the data: what follows it is dropped with the
    // channel. A wait for data that never comes is given up with F1, which the
    // channel acts on while it waits.
    {
        LineEcho echo(state);
        while (!state.channel.at_end()) {
            const std::string& line = state.channel.read_line();
            state.file->write_line(line);
            count_line(state);
            echo.echo(line);
            step_boundary(state.keyboard);
        }
    }

    state.file->close();
    state.file.reset();
    state.channel.close_channel();
    end_transfer(state);
    finish_operation(state, Pause::one_second);
}
