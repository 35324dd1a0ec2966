#pragma once
// The termios of a serial line, built from its settings: raw bytes both ways,
// no software flow control, modem lines left to the program (CLOCAL), HUPCL off
// so that DTR stays up when the port is handed to a command, and on a line
// with a receiver, its errors marked (INPCK, PARMRK) so that they reach the
// line-error logic.
#include <optional>
#include <termios.h>

#include "platform/line_settings.h"

// The termios speed of one of the eleven line speeds.
std::optional<speed_t> baud_for(unsigned speed);

// Whether the receiver's errors are marked in the byte stream. A device without
// modem lines (a pseudo-terminal) has no receiver that could make any, and its
// line discipline only takes the fast raw path without the marks.
enum class ErrorMarks { marked, none };

// base: the port's termios as found; its other fields are kept. A speed that
// baud_for does not know (the channel refuses those first) gives 9600.
termios termios_for(const LineSettings& settings, const termios& base, ErrorMarks marks = ErrorMarks::marked);
