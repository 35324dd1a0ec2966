#include <string>

#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "app/transfer_journal.h"
#include "files/command_shell.h"

namespace {

constexpr char dc3[] = "\x13";  // tells the controller the program is complete

}  // namespace

void send_to_cnc(ProgramState& state) {
    clear_to_ground_then_white_on_black(state, 22, 1, 78);
    state.file_name = ask_text(state, 17, "Fichier à transférer ");

    state.error_trap.arm(Handler::general);
    // The COPY below adds the file's bytes to this transfer's entry.
    begin_transfer(state, state.cnc_line_settings);
    wait_for_t(state, 22, 17, "METTEZ LE NUM EN MODE CHARGEMENT ET TAPEZ SUR  T");
    state.screen.set_colours(black_on_cyan);
    clear_field(state, 22, 1, 78);

    // Opened only so that the port carries the controller's line parameters
    // while the copy writes the file to it.
    state.channel.open_serial(state.cnc_line_settings, Direction::output);
    state.screen.set_colours(white_on_black);
    state.screen.move_to(23, 17);
    state.screen.write_line(" TRANSFERT EN COURS VEUILLEZ PATIENTER S.V.P. ! ");
    // The copy's outcome is its own message: the end of program goes out
    // whatever it was, once the copy has ended.
    run_command(state, "copy " + state.file_name + " " + state.settings.port_name);

    state.channel.write_line(dc3);
    // The closing CTRL+Z: one that cannot be sent is reported (see close_channel).
    state.channel.close_channel();
    end_transfer(state);
    finish_operation(state, Pause::one_second);
}
