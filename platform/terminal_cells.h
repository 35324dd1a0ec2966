#pragma once
// How a cell of the screen model is drawn on a real terminal: its colours as
// terminal colour numbers and the character that stands for its glyph.
#include "platform/text_screen.h"

struct TerminalPen {
    int foreground = 7;  // terminal (ANSI) colour number, 0-15
    int background = 0;  // 0-7
    bool bold = false;
    friend constexpr bool operator==(TerminalPen, TerminalPen) = default;
};

// The terminal's colour number for a PC palette number (0-15).
int terminal_colour(int pc_colour);

// With only 8 colours, a bright foreground is its low colour drawn bold. The
// background shows its low three bits, as on a PC.
TerminalPen pen_for(Colours colours, bool sixteen_colours);

// A control code point never reaches the terminal: it is drawn as its code
// page 850 glyph. A code point that does not take exactly one column (a wide
// or combining character, say) is drawn as "?" so that the grid stays 80
// columns wide. Needs the UTF-8 locale the backend sets.
char32_t display_glyph(char32_t glyph);
