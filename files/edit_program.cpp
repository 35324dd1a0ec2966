#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "files/command_shell.h"

void edit_program(ProgramState& state) {
    const std::string name = ask_text(state, 11, "Fichier à éditer ");
    // The editor starts over the main screen as it stands.
    run_command(state, "editeur " + name);
    finish_operation(state, Pause::none);
}
