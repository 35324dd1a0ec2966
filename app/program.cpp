#include "app/program.h"

#include "app/config.h"
#include "app/dispatcher.h"
#include "app/main_menu.h"
#include "app/program_state.h"

namespace {

void start_up(ProgramState& state) {
    state.screen.set_colours(black_on_cyan);
    state.screen.clear();
    state.menu_row = 19;
    label_for_row(state);
    state.keyboard.enable_function_keys();
    state.error_trap.arm(Handler::startup);
    // Under the start-up handler a missing or unreadable "config.dat" only
    // leaves the settings as far as they were read.
    dispatch(state, [&] { load_config(state); });
}

}  // namespace

void run_program(ProgramState& state) {
    start_up(state);
    menu_loop(state, standard_operations());
}
