#pragma once
// The command interpreter: the few command lines the program builds ("dir ...",
// "copy ...", "editeur ...") run by our own interpreter, never by a system shell,
// and the interactive shell of the operator.
#include <string_view>

class ProgramState;

// Throws Failure{5} for a line over 124 characters (nothing is run), 5 or 7 when
// the interpreter cannot be started. The command's own outcome is not reported.
void run_command(ProgramState& state, std::string_view line);
void run_interactive_shell(ProgramState& state);
