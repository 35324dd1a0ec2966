/*
 * Works out what a real terminal shows for one cell of the screen model. The colours go through
 * pen_for, which renumbers them with terminal_colour, or through mono_look, which tests the PC
 * numbers directly; the glyph takes its own path through drawn_glyph. Nothing is kept between
 * calls.
 */
#include "platform/terminal_cells.h"

#include <cwchar>

#include "platform/cp850.h"

int terminal_colour(int pc_colour) {
    // The PC numbers blue 1 and red 4, the terminal red 1 and blue 4: bits 0
    // and 2 change places, brightness (bit 3) stays.
    const int low = pc_colour & 7;
    // PC colour 12 (binary 1100) has low = 4, which swaps to 1; with bit 3 put back the result is
    // 9.
    const int swapped = ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
    return (pc_colour & 8) | swapped;
}

TerminalPen pen_for(Colours colours, bool sixteen_colours) {
    const int foreground = terminal_colour(colours.foreground & 15);
    const int background = terminal_colour(colours.background & 7);
    if (sixteen_colours) return TerminalPen{foreground, background, false};
    return TerminalPen{foreground & 7, background, (foreground & 8) != 0};
}

MonoLook mono_look(Colours colours) {
    const int foreground = colours.foreground & 15;
    const int background = colours.background & 7;
    const bool bright = foreground >= 8;
    constexpr int black = 0;
    constexpr int grey = 7;
    if (background == black) return MonoLook{true, bright, false};
    if (background == grey) {
        if (foreground == black) return MonoLook{true, false, false};
        return MonoLook{false, true, true};
    }
    return MonoLook{false, bright, false};
}

DrawnGlyph drawn_glyph(char32_t glyph, Charset charset) {
    // This has to come before the width test: wcwidth gives -1 for a control character, which
    // would then be drawn as "?" instead of its code page glyph.
    if (glyph < 0x20 || glyph == 0x7F || (glyph >= 0x80 && glyph <= 0x9F))
        glyph = cp850_glyph(static_cast<unsigned char>(glyph));
    if (charset == Charset::utf8) {
        if (glyph > 0x10FFFF || ::wcwidth(static_cast<wchar_t>(glyph)) != 1) return DrawnGlyph{U'?'};
        return DrawnGlyph{glyph};
    }
    if (representable(glyph, charset)) return DrawnGlyph{glyph};
    if (charset != Charset::ascii)
        if (const char letter = line_drawing_letter(glyph)) return DrawnGlyph{static_cast<char32_t>(letter), true};
    return DrawnGlyph{static_cast<char32_t>(ascii_stand_in(glyph))};
}
