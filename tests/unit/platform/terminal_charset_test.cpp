/*
 * Checks the three uses of the terminal's charset: finding it from the locale's codeset name,
 * reading a typed byte as a character, and writing a UTF-8 message in it.
 */
#include "platform/terminal_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(Charset, TheLocalesCodesetNamesItsCharset) {
    struct Case {
        std::string_view codeset;
        Charset charset;
    };
    const Case cases[] = {
        {"UTF-8", Charset::utf8},
        {"ISO-8859-1", Charset::latin1},
        {"ISO-8859-15", Charset::latin9},
        {"ANSI_X3.4-1968", Charset::ascii},  // the C and POSIX locales
        {"KOI8-R", Charset::ascii},          // unknown: what every terminal shows
        {"", Charset::ascii},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codeset);
        // An unknown or empty name falls back to ASCII rather than failing.
        EXPECT_EQ(charset_named(c.codeset), c.charset);
    }
}

TEST(Charset, TypedBytesAreTheCharactersOfTheTerminalsCharset) {
    EXPECT_EQ(typed_character('a', Charset::ascii), U'a');
    EXPECT_EQ(typed_character(0xE9, Charset::latin1), U'é');
    EXPECT_EQ(typed_character(0xE9, Charset::latin9), U'é');
    EXPECT_EQ(typed_character(0xA4, Charset::latin1), U'¤');
    // Byte 0xA4 is one of the few places where the two Latin charsets differ, so it shows that the
    // right table is used.
    EXPECT_EQ(typed_character(0xA4, Charset::latin9), U'€');
    EXPECT_EQ(typed_character(0xBD, Charset::latin9), U'œ');
    // A 7-bit locale has no character past ASCII.
    EXPECT_EQ(typed_character(0xE9, Charset::ascii), 0u);
}

TEST(Charset, MessagesAreWrittenInTheCharset) {
    const std::string_view message = "navette : le terminal « dumb » ne sait pas placer le curseur (é, €)";
    EXPECT_EQ(in_charset(message, Charset::utf8), message);
    EXPECT_EQ(in_charset(message, Charset::latin9),
              "navette : le terminal \xAB dumb \xBB ne sait pas placer le curseur (\xE9, \xA4)");
    // Latin-1 has no euro sign, so an E replaces it, while é and the quotation marks keep their
    // single bytes. ASCII replaces those as well.
    EXPECT_EQ(in_charset(message, Charset::latin1),
              "navette : le terminal \xAB dumb \xBB ne sait pas placer le curseur (\xE9, E)");
    EXPECT_EQ(in_charset(message, Charset::ascii),
              "navette : le terminal < dumb > ne sait pas placer le curseur (e, E)");
}

}  // namespace
