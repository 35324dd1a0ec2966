#pragma once
// The command interpreter: the few command lines the program builds ("dir ...",
// "copy ...", "editeur ...") run by our own interpreter, never by a system shell,
// and the interactive shell of the operator.
#include <string_view>

class ProgramState;

// Throws illegal_function_call for a line over 124 characters (nothing is
// run), and start_failure's code when the editor cannot start for want of
// memory or processes. The command's own outcome is told in the interpreter's
// words, never thrown.
void run_command(ProgramState& state, std::string_view line);
// Throws start_failure's code (out_of_memory or illegal_function_call) when the
// shell cannot be started.
void run_interactive_shell(ProgramState& state);
