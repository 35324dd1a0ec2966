/*
 * Clears the screen to grey on black before the interactive shell starts, then finishes the
 * operation without a pause.
 */
#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "files/command_shell.h"

void dos_access(ProgramState& state) {
    state.screen.set_colours(grey_on_black);
    state.screen.clear();
    run_interactive_shell(state);
    finish_operation(state, Pause::none);
}
