#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "files/command_shell.h"

void list_programs(ProgramState& state) {
    const std::string directory = ask_text(state, 6, "Chemin d'accès ");
    // The answer is used as typed: a drive, a relative path or a final
    // back-slash pass unchanged.
    const std::string pattern = directory.empty() ? "*./p" : directory + "\\*./p";
    state.screen.set_colours(grey_on_black);
    state.screen.clear();
    run_command(state, "dir " + pattern);
    finish_operation(state, Pause::until_key);
}
