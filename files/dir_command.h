#pragma once
// DIR of the built-in interpreter: the names without extension of a directory,
// written on the screen from the cursor in the colours in force, one screenful
// at a time when paged.
#include "files/command_line.h"

class ProgramState;

void run_dir(ProgramState& state, const DirCommand& command);
