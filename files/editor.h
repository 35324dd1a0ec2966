#pragma once
// "editeur NAME": the operator's text editor on one file, or on a new file
// when the name is empty.
#include <string>
#include <vector>

#include "files/command_line.h"

class ProgramState;

// The editor's argument vector for a host path (none when empty): the program
// "editeur" when one is on PATH, otherwise $VISUAL, $EDITOR, then the system's
// plain editors (nano then vi; notepad on Windows), the first that can be
// found. Empty when there is none.
std::vector<std::string> editor_arguments(const std::string& path);

void run_editor(ProgramState& state, const EditCommand& command);
