/*
 * Converts one cell of the screen model, colours and glyph separately, into the values a Windows
 * console takes.
 */
#include "platform/console_cells.h"

#include "platform/cp850.h"

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// What a console draws over two cells or over none: the East Asian wide
// blocks, the combining marks and the zero-width characters.
constexpr Range not_one_cell[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x1100, 0x115F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x206F}, {0x20D0, 0x20FF}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xD800, 0xDFFF}, {0xF900, 0xFAFF},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFE30, 0xFE4F}, {0xFEFF, 0xFEFF}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},
};

}  // namespace

std::uint16_t console_attribute(Colours colours) {
    // The background loses its bright bit: foreground 14 on background 9 gives 0x1E, the same as
    // on background 1.
    return static_cast<std::uint16_t>((colours.foreground & 15) | ((colours.background & 7) << 4));
}

char16_t console_glyph(char32_t glyph) {
    if (glyph < 0x20 || glyph == 0x7F || (glyph >= 0x80 && glyph <= 0x9F))
        return static_cast<char16_t>(cp850_glyph(static_cast<unsigned char>(glyph)));
    // Tested before the cast below, which would cut 0x1F600 down to 0xF600, another character.
    if (glyph > 0xFFFF) return u'?';
    // Both ends of a range are included. The surrogates are in the table too, so half a pair is
    // never returned.
    for (auto [first, last] : not_one_cell)
        if (glyph >= first && glyph <= last) return u'?';
    return static_cast<char16_t>(glyph);
}
