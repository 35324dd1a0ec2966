#pragma once
// The character set the terminal is read and written in: the locale's. A
// UTF-8 locale shows every glyph as it is; a Latin-1 or Latin-9 terminal gets
// its own bytes and draws boxes with its line-drawing set; a plain 7-bit
// locale gets ASCII, an accented letter as its base letter and a box as + - |.
#include <string>
#include <string_view>

enum class Charset { utf8, latin1, latin9, ascii };

// The charset of a locale's codeset name (nl_langinfo(CODESET)). A codeset
// the program does not know is taken as ASCII, which every terminal shows.
Charset charset_named(std::string_view codeset);

// Takes the environment's locale and gives its charset.
Charset locale_charset();

bool representable(char32_t glyph, Charset charset);

// The character that an 8-bit byte typed on the terminal stands for; 0 for
// a byte that stands for no character there (a byte past ASCII in a 7-bit
// locale).
char32_t typed_character(unsigned char byte, Charset charset);

// The one ASCII character that stands for a glyph the charset lacks.
char ascii_stand_in(char32_t glyph);

// The line-drawing letter (the VT100 alternate character set: l k m j for
// the corners, q and x for the lines) of a box glyph; 0 for any other glyph.
char line_drawing_letter(char32_t glyph);

// Program text (UTF-8) as bytes of the charset, for what is written outside
// the screen (messages on the error output).
std::string in_charset(std::string_view utf8, Charset charset);
