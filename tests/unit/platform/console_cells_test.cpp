#include "platform/console_cells.h"

#include <gtest/gtest.h>

#include "platform/cp850.h"

namespace {

struct AttributeCase {
    Colours colours;
    std::uint16_t attribute;
};

TEST(ConsoleCells, ColoursBecomeAttributesInThePcsOwnNumbering) {
    const AttributeCase cases[] = {
        {{0, 11}, 0x30},  // black on cyan: the background loses its bright bit
        {{15, 0}, 0x0F},  // the highlight
        {{0, 7}, 0x70},   // labels
        {{4, 7}, 0x74},   // the error line: red on grey
        {{11, 1}, 0x1B},  // light cyan on blue
        {{1, 4}, 0x41},   // blue stays blue, red stays red
        {{6, 0}, 0x06},   // brown
        {{7, 0}, 0x07},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.colours.foreground) << "/" << int(c.colours.background));
        EXPECT_EQ(console_attribute(c.colours), c.attribute);
    }
}

TEST(ConsoleCells, ControlCodePointsAreDrawnAsCodePage850Glyphs) {
    for (char32_t code : {0x00u, 0x07u, 0x08u, 0x0Au, 0x0Du, 0x1Bu, 0x1Fu, 0x7Fu, 0x80u, 0x9Bu}) {
        SCOPED_TRACE(static_cast<unsigned>(code));
        EXPECT_EQ(console_glyph(code), static_cast<char16_t>(cp850_glyph(static_cast<unsigned char>(code))));
        EXPECT_GE(console_glyph(code), 0x20u);
    }
}

TEST(ConsoleCells, OneCellGlyphsAreDrawnAsTheyAre) {
    for (char32_t glyph : {U'A', U'é', U'É', U'ç', U'╔', U'═', U'║', U'─', U'┘', U'░', U'€', U'\u00A0'}) {
        SCOPED_TRACE(static_cast<unsigned>(glyph));
        EXPECT_EQ(console_glyph(glyph), static_cast<char16_t>(glyph));
    }
}

TEST(ConsoleCells, GlyphsThatDoNotTakeOneCellAreDrawnAsQuestionMarks) {
    // Wide, combining, zero-width, surrogate halves and characters outside
    // the 16-bit plane would shift the rest of the row.
    for (char32_t glyph : {U'\u4E2D', U'\uAC00', U'\uFF21', U'\u0301', U'\u200B', char32_t{0xD800}, U'\U0001F600'}) {
        SCOPED_TRACE(static_cast<unsigned>(glyph));
        EXPECT_EQ(console_glyph(glyph), u'?');
    }
}

}  // namespace
