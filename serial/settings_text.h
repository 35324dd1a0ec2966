#pragma once
// Settings texts: "COMn:" then speed, parity, data bits, stop bits and options,
// for example "COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100".
#include <string_view>

#include "platform/line_settings.h"

// The port the text names (1 or 2). Throws bad_file_name_or_number for an empty
// text and bad_file_name when it does not begin with "COM1:" or "COM2:".
int settings_port(std::string_view text);

// Reads the whole text. Throws as settings_port does, and bad_file_name for a
// malformed field or option. Pure: it touches no device.
LineSettings parse_settings(std::string_view text);

// Whether the line can run with these parameters: one of the eleven speeds, and
// no parity bit with 8 data bits. Checked only once the port is held.
bool line_parameters_usable(const LineSettings& settings);
