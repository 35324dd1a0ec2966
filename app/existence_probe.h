#pragma once
#include <string_view>

class ProgramState;

// Arms the existence-probe handler, then opens the named file for reading and
// closes it at once. False when it could not be opened, for whatever reason:
// the operation then goes on as if the file were not there.
bool existence_probe(ProgramState& state, std::string_view name);
