/*
 * Prints a file by asking for its name and running the interpreter's copy command towards prn:,
 * with its messages starting on row 22.
 */
#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "files/command_shell.h"

void print_file(ProgramState& state) {
    const std::string name = ask_text(state, 12, "Fichier à imprimer ");
    state.screen.set_colours(black_on_cyan);
    clear_field(state, 22, 1, 79);
    state.screen.move_to(22, 30);
    run_command(state, "copy " + name + " prn:");
    finish_operation(state, Pause::one_second);
}
