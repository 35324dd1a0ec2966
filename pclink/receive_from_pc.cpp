#include <string>

#include "app/dialogue_steps.h"
#include "app/existence_probe.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "pclink/pc_link.h"

namespace {

// Steps 1 to 5: the name, and the overwrite question while the file exists.
// N at the question asks for the name again; after O the question stays on
// screen for the whole reception.
void ask_storage_name(ProgramState& state) {
    for (;;) {
        state.screen.set_colours(0, 11);
        clear_field(state, 22, 1, 78);
        state.screen.set_colours(15, 0);
        state.file_name = ask_text(state, 14, "Fichier de stockage ");
        if (!existence_probe(state, state.file_name)) return;
        if (confirm_overwrite(state, 15) == Overwrite::go_on) return;
    }
}

}  // namespace

void receive_from_pc(ProgramState& state) {
    ask_storage_name(state);

    state.error_trap.arm(Handler::general);
    // Held by the program state from here, so that F1 and the general handler
    // close it with the lines stored so far.
    state.file = DiskFile::open(state.file_name, DiskFile::Mode::write);
    wait_for_t(state, 22, 17, "TAPEZ SUR  T  ET METTEZ LE PC EN MODE EMISSION");
    state.screen.set_colours(0, 11);
    clear_field(state, 22, 1, 78);
    state.screen.set_colours(15, 0);

    state.channel.open_serial(pc_line_settings(state.settings), Direction::input);
    // The sender's CTRL+Z ends the data: what follows it is dropped with the
    // channel. A wait for data that never comes is given up with F1, which the
    // channel acts on while it waits.
    while (!state.channel.at_end()) {
        const std::string line = state.channel.read_line();
        state.file->write_line(line);
        echo_line(state, line);
        step_boundary(state);
    }

    state.file->close();
    state.file.reset();
    state.channel.close_channel();
    finish_operation(state, Pause::one_second);
}
