#pragma once
// How a cell of the screen model is drawn on a Windows console: its colours as
// a character attribute and its glyph as one UTF-16 unit.
#include <cstdint>

#include "platform/text_screen.h"

// The console numbers its colours as a PC does (blue 1, green 2, red 4, bright
// 8): the foreground in bits 0-3, the background's low three bits in 4-6.
std::uint16_t console_attribute(Colours colours);

// A control code point is drawn as its code page 850 glyph. A code point that
// does not take exactly one console cell (outside the 16-bit plane, a wide or
// combining character) is drawn as "?" so that the grid stays 80 cells wide.
char16_t console_glyph(char32_t glyph);
