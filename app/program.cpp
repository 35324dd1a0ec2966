#include "app/program.h"

#include "platform/outcome.h"

void run_program(ProgramState&) { throw ExitProgram{0}; }
