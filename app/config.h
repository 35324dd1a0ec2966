#pragma once
// The two communication settings kept in "config.dat" in the current directory.
#include <string>

#include "app/program_state.h"

// Reads "config.dat" into state.settings, then composes state.cnc_line_settings.
// Throws Failure; the fields keep what was read before it.
void load_config(ProgramState& state);
// Rewrites "config.dat" whole, then composes state.cnc_line_settings. Throws
// Failure before the composition, so the line settings keep their last value.
void save_settings(ProgramState& state);
std::string compose_cnc_line_settings(const CommSettings& settings);
