#pragma once
// How a cell of the screen model is drawn on a real terminal: its colours as
// terminal colour numbers (or, on a terminal without colours, as video
// attributes) and the character that stands for its glyph.
#include "platform/terminal_charset.h"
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

// A terminal without colours keeps every distinction the colours make: the
// highlight and the prompts (white on black) in bold reverse, the menu labels
// (black on grey) in reverse, the error line (red on grey) bold and
// underlined, the cyan screen plain.
struct MonoLook {
    bool reverse = false;
    bool bold = false;
    bool underline = false;
    friend constexpr bool operator==(MonoLook, MonoLook) = default;
};
MonoLook mono_look(Colours colours);

// What the terminal is sent for a glyph: a character of its charset, or a
// letter of its line-drawing set.
struct DrawnGlyph {
    char32_t character = U' ';
    bool line_drawing = false;
    friend constexpr bool operator==(DrawnGlyph, DrawnGlyph) = default;
};

// A control code point never reaches the terminal: it is drawn as its code
// page 850 glyph. In UTF-8, a code point that does not take exactly one
// column (a wide or combining character, say) is drawn as "?" so that the
// grid stays 80 columns wide (this needs the UTF-8 locale in force). Other
// charsets draw what they lack with their line-drawing set (Latin-1 and
// Latin-9) or an ASCII stand-in.
DrawnGlyph drawn_glyph(char32_t glyph, Charset charset);
