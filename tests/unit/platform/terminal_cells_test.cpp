#include "platform/terminal_cells.h"

#include <gtest/gtest.h>

#include <clocale>

#include "platform/cp850.h"

namespace {

// The two palettes number red and blue the other way round, so bits 0 and 2 trade places while
// green and the bright bit stay. PC 11 (1011) becomes 14 (1110).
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

// A background loses its bright bit in both modes: 11 becomes 3, then the terminal's 6. A bright
// foreground keeps its number with sixteen colours. With eight it drops to the dark colour and
// sets the bold flag, so 14 becomes 6, then 3 in bold.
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

// Without colour, only the three flags of the look can tell the parts of the screen apart.
TEST(MonoLook, EveryDistinctionOfTheColoursIsKept) {
    const Colours screen{0, 11}, label{0, 7}, highlight{15, 0}, error_line{4, 7}, interpreter{7, 0};
    EXPECT_EQ(mono_look(screen), (MonoLook{false, false, false}));
    EXPECT_EQ(mono_look(label), (MonoLook{true, false, false}));
    EXPECT_EQ(mono_look(highlight), (MonoLook{true, true, false}));
    EXPECT_EQ(mono_look(error_line), (MonoLook{false, true, true}));
    // Same look as the labels, which is allowed because these colours are not in the list of those
    // shown together.
    EXPECT_EQ(mono_look(interpreter), (MonoLook{true, false, false}));
    // What shows side by side on one screen never looks the same.
    const Colours together[] = {screen, label, highlight, error_line};
    for (const Colours a : together)
        for (const Colours b : together)
            if (!(a == b)) {
                EXPECT_NE(mono_look(a), mono_look(b)) << int(a.foreground) << "/" << int(a.background);
            }
}

// Runs its tests with UTF-8 character types, whatever locale the test program started in.
class DisplayGlyph : public ::testing::Test {
protected:
    void SetUp() override {
        // A null locale only asks for the current name. It is copied at once, since a later
        // setlocale may overwrite the returned text, and before the skip, since TearDown runs even
        // for a skipped test.
        previous_ = std::setlocale(LC_CTYPE, nullptr);
        if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    }
    void TearDown() override { std::setlocale(LC_CTYPE, previous_.c_str()); }
    std::string previous_;
};

// Leaves out the line_drawing flag, so it suits only checks on the character itself.
char32_t in_utf8(char32_t glyph) { return drawn_glyph(glyph, Charset::utf8).character; }

TEST_F(DisplayGlyph, ControlCodePointsAreDrawnAsCodePage850Glyphs) {
    for (Charset charset : {Charset::utf8, Charset::latin9, Charset::ascii}) {
        // Samples both control ranges, 0x00 to 0x1F and 0x80 to 0x9F, and DEL (0x7F), which lies
        // outside them.
        for (char32_t code : {0x00u, 0x07u, 0x08u, 0x0Au, 0x0Du, 0x1Bu, 0x1Fu, 0x7Fu, 0x80u, 0x9Bu, 0x9Fu}) {
            SCOPED_TRACE(static_cast<unsigned>(code));
            const DrawnGlyph drawn = drawn_glyph(code, charset);
            // C1 controls (the CSI of an escape sequence among them) and C0
            // controls never reach the terminal.
            EXPECT_TRUE(drawn.line_drawing || (drawn.character >= 0x20 && drawn.character != 0x7F &&
                                               !(drawn.character >= 0x80 && drawn.character <= 0x9F)));
        }
    }
    EXPECT_EQ(in_utf8(0x1B), U'\u2190');
    // 0x9B is taken as a byte of the code page, not as the Unicode control of the same number.
    EXPECT_EQ(in_utf8(0x9B), cp850_glyph(0x9B));
}

TEST_F(DisplayGlyph, OneColumnCharactersAreDrawnAsThemselvesInUtf8) {
    for (char32_t glyph : {U'A', U' ', U'é', U'╔', U'═', U'─', U'┘', U'░', U'\u00A0', U'€'}) {
        SCOPED_TRACE(static_cast<unsigned>(glyph));
        // The flag is left at its default, so box characters must come out as themselves too, not
        // as line-drawing letters.
        EXPECT_EQ(drawn_glyph(glyph, Charset::utf8), DrawnGlyph{glyph});
    }
}

TEST_F(DisplayGlyph, WhatWouldNotTakeOneColumnIsAQuestionMark) {
    // Wide, combining and invisible code points would shift the rest of the row.
    for (char32_t glyph : {U'漢', U'\u0301', U'\u200B', U'\U0001F600', char32_t{0x110000}}) {
        SCOPED_TRACE(static_cast<unsigned>(glyph));
        EXPECT_EQ(in_utf8(glyph), U'?');
    }
}

struct GlyphCase {
    char32_t glyph;
    Charset charset;
    DrawnGlyph drawn;
};

// With line_drawing set, the character is a letter of the terminal's alternate set: l for the
// upper left corner, q and x for the horizontal and vertical lines, j for the lower right corner.
// Double and single lines share these letters. Plain ASCII has +, - and | instead, and accented
// letters lose their accent.
TEST(DrawnGlyph, EachCharsetGetsItsOwnCharactersLineDrawingOrAscii) {
    const GlyphCase cases[] = {
        {U'é', Charset::latin1, {U'é'}},
        {U'é', Charset::latin9, {U'é'}},
        {U'é', Charset::ascii, {U'e'}},
        {U'Ç', Charset::ascii, {U'C'}},
        {U'╔', Charset::latin9, {U'l', true}},
        {U'═', Charset::latin1, {U'q', true}},
        {U'║', Charset::latin9, {U'x', true}},
        {U'╝', Charset::latin9, {U'j', true}},
        {U'┘', Charset::latin9, {U'j', true}},
        {U'─', Charset::latin9, {U'q', true}},
        {U'╔', Charset::ascii, {U'+'}},
        {U'═', Charset::ascii, {U'-'}},
        {U'║', Charset::ascii, {U'|'}},
        {U'┘', Charset::ascii, {U'+'}},
        {U'─', Charset::ascii, {U'-'}},
        // Latin-9 has the euro where Latin-1 has the currency sign.
        {U'€', Charset::latin9, {U'€'}},
        {U'€', Charset::latin1, {U'E'}},
        {U'¤', Charset::latin9, {U'*'}},
        {U'¤', Charset::latin1, {U'¤'}},
        {U'▄', Charset::latin9, {U'#'}},
        {U'漢', Charset::latin9, {U'?'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<unsigned>(c.glyph) << " in " << static_cast<int>(c.charset));
        EXPECT_EQ(drawn_glyph(c.glyph, c.charset), c.drawn);
    }
}

TEST(DrawnGlyph, NoGlyphOfTheCodePageBecomesAQuestionMarkOutsideUtf8) {
    for (Charset charset : {Charset::latin1, Charset::latin9, Charset::ascii}) {
        for (int byte = 0; byte < 256; ++byte) {
            const char32_t glyph = cp850_glyph(static_cast<unsigned char>(byte));
            SCOPED_TRACE(::testing::Message() << byte << " in " << static_cast<int>(charset));
            const DrawnGlyph drawn = drawn_glyph(glyph, charset);
            if (glyph == U'?' || glyph == U'¿' || glyph == U'½' || glyph == U'¼' || glyph == U'¾') continue;
            EXPECT_NE(drawn.character, U'?');
            // A line-drawing letter names a shape in the terminal's alternate set, so whether the
            // charset holds it does not matter.
            if (!drawn.line_drawing) {
                EXPECT_TRUE(representable(drawn.character, charset));
            }
        }
    }
}

}  // namespace
