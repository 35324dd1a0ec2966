#pragma once
// COPY of the built-in interpreter: a file to a file, a directory, a drive,
// the printer "prn:" or a port, with DOS-style messages from the cursor.
#include "files/command_line.h"

class ProgramState;

void run_copy(ProgramState& state, const CopyCommand& command);
