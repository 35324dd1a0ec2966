#pragma once
class ProgramState;

// Start-up, then the main menu until the operator quits: throws ExitProgram{0}
// after "QUITTER (O/N) ?" is answered O.
void run_program(ProgramState& state);
