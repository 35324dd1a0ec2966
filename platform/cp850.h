#pragma once
// Code page 850: the glyph of every byte value, control bytes included, so that
// bytes from outside are always shown as characters and never reach the terminal
// raw. Program texts are written in UTF-8 and decoded to the same glyphs.
#include <string>
#include <string_view>

char32_t cp850_glyph(unsigned char byte);

// UTF-8 text (the program's own texts and typed answers) as code points; a byte
// that is not valid UTF-8 is taken as its code page 850 glyph.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);

// Bytes from the disk (a file name, a program's output line) as glyphs: UTF-8
// where it is valid, every other byte and every control character as its code
// page 850 glyph, so that no name moves the cursor or reaches the terminal raw.
std::u32string outside_glyphs(std::string_view bytes);
