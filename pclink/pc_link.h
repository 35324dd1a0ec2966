#pragma once
// What the two PC exchanges share: the fixed line to the other NAVETTE and the
// echo of the line just moved.
#include <string>
#include <string_view>

class ProgramState;
struct CommSettings;

// The other PC always talks at 9600 bauds, 8 data bits, no parity, in text mode,
// whatever speed the CNC transfers use: only the port comes from the settings.
std::string pc_line_settings(const CommSettings& settings);

// Row 22 blanked over its 80 columns in the colours in force, then the line from
// (22, 1) as outside bytes, with no line end; a long line runs on below.
void echo_line(ProgramState& state, std::string_view line);
