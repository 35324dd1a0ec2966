#include "files/command_shell.h"

void run_command(ProgramState&, std::string_view) {}
void run_interactive_shell(ProgramState&) {}
