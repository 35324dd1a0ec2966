#include "pclink/pc_link.h"

#include "app/dialogue_steps.h"
#include "app/program_state.h"

std::string pc_line_settings(const CommSettings& settings) {
    return settings.port_name + ":9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100";
}

void echo_line(ProgramState& state, std::string_view line) {
    clear_field(state, 22, 1, 80);
    state.screen.move_to(22, 1);
    state.screen.write_bytes(line);
}
