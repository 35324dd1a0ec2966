#include "platform/terminal_cells.h"

#include <gtest/gtest.h>

#include <clocale>

#include "platform/cp850.h"

namespace {

TEST(TerminalColours, PcPaletteMapsOntoTheTerminalsMatchingColours) {
    // PC:        0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey
    // terminal:  0 black, 4 blue, 2 green, 6 cyan, 1 red, 5 magenta, 3 yellow, 7 white
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) {
        SCOPED_TRACE(pc);
        EXPECT_EQ(terminal_colour(pc), expected[pc]);
    }
}

struct PenCase {
    Colours colours;
    bool sixteen;
    TerminalPen pen;
};

TEST(TerminalColours, PensForSixteenAndEightColourTerminals) {
    const PenCase cases[] = {
        {{0, 11}, true, {0, 6, false}},   // black on cyan: the background loses its bright bit
        {{15, 0}, true, {15, 0, false}},  // the highlight
        {{0, 7}, true, {0, 7, false}},    // labels
        {{4, 7}, true, {1, 7, false}},    // the error line: red on grey
        {{11, 1}, true, {14, 4, false}},  // light cyan on blue
        {{15, 0}, false, {7, 0, true}},   // bright foregrounds go bold
        {{14, 6}, false, {3, 3, true}},
        {{0, 11}, false, {0, 6, false}},
        {{6, 12}, false, {3, 1, false}},  // brown is the terminal's yellow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.colours.foreground) << "/" << int(c.colours.background) << " "
                                          << c.sixteen);
        EXPECT_EQ(pen_for(c.colours, c.sixteen), c.pen);
    }
}

class DisplayGlyph : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::setlocale(LC_CTYPE, nullptr);
        if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    }
    void TearDown() override { std::setlocale(LC_CTYPE, previous_.c_str()); }
    std::string previous_;
};

TEST_F(DisplayGlyph, ControlCodePointsAreDrawnAsCodePage850Glyphs) {
    for (char32_t code : {0x00u, 0x07u, 0x08u, 0x0Au, 0x0Du, 0x1Bu, 0x1Fu, 0x7Fu}) {
        SCOPED_TRACE(static_cast<unsigned>(code));
        EXPECT_EQ(display_glyph(code), cp850_glyph(static_cast<unsigned char>(code)));
        EXPECT_GE(display_glyph(code), 0x20u);
    }
    EXPECT_EQ(display_glyph(0x1B), U'\u2190');
    // C1 controls (the CSI of an escape sequence among them) never reach the terminal.
    for (char32_t code : {0x80u, 0x9Bu, 0x9Fu}) {
        SCOPED_TRACE(static_cast<unsigned>(code));
        EXPECT_EQ(display_glyph(code), cp850_glyph(static_cast<unsigned char>(code)));
        EXPECT_FALSE(display_glyph(code) >= 0x80 && display_glyph(code) <= 0x9F);
    }
}

TEST_F(DisplayGlyph, OneColumnCharactersAreDrawnAsThemselves) {
    for (char32_t glyph : {U'A', U' ', U'é', U'╔', U'═', U'─', U'┘', U'░', U'\u00A0', U'€'}) {
        SCOPED_TRACE(static_cast<unsigned>(glyph));
        EXPECT_EQ(display_glyph(glyph), glyph);
    }
}

TEST_F(DisplayGlyph, WhatWouldNotTakeOneColumnIsAQuestionMark) {
    // Wide, combining and invisible code points would shift the rest of the row.
    for (char32_t glyph : {U'漢', U'\u0301', U'\u200B', U'\U0001F600', char32_t{0x110000}}) {
        SCOPED_TRACE(static_cast<unsigned>(glyph));
        EXPECT_EQ(display_glyph(glyph), U'?');
    }
}

}  // namespace
