/*
 * Converts between Unicode code points and the bytes of four charsets, in both directions. For
 * output, in_charset asks representable first and falls back on ascii_stand_in for a glyph that
 * fails; a typed byte goes the other way through typed_character. Both directions share one table
 * of the Latin-9 differences, so an entry changed there alters input and output together.
 */
#include "platform/terminal_charset.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <langinfo.h>

#include "platform/cp850.h"

namespace {

// Latin-9 is Latin-1 with eight places given to other characters.
struct Latin9Change {
    // Serves both as the Latin-9 byte and as the code point of the Latin-1 character that lost its
    // place, since Latin-1 bytes equal their code points.
    unsigned char byte;
    char32_t character;
};
constexpr std::array<Latin9Change, 8> latin9_changes{{
    {0xA4, U'€'},
    {0xA6, U'Š'},
    {0xA8, U'š'},
    {0xB4, U'Ž'},
    {0xB8, U'ž'},
    {0xBC, U'Œ'},
    {0xBD, U'œ'},
    {0xBE, U'Ÿ'},
}};

// ASCII stand-ins of U+00A0..U+00FF, one column each.
constexpr std::string_view latin1_stand_ins =
    " !cL*Y|S\"ca<--r-o+23'uP.,1o>????"  // A0-BF
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"   // C0-DF
    "aaaaaaaceeeeiiiidnooooo/ouuuuyty";  // E0-FF

static_assert(latin1_stand_ins.size() == 0x60);

struct StandIn {
    char32_t glyph;
    char ascii;
    char line_drawing;  // its VT100 line-drawing letter, 0 when none
};

// Every code page 850 glyph past Latin-1, and the Latin-9 letters.
constexpr StandIn stand_ins[] = {
    {U'─', '-', 'q'}, {U'═', '-', 'q'}, {U'│', '|', 'x'}, {U'║', '|', 'x'}, {U'┌', '+', 'l'}, {U'╔', '+', 'l'},
    {U'┐', '+', 'k'}, {U'╗', '+', 'k'}, {U'└', '+', 'm'}, {U'╚', '+', 'm'}, {U'┘', '+', 'j'}, {U'╝', '+', 'j'},
    {U'├', '+', 't'}, {U'╠', '+', 't'}, {U'┤', '+', 'u'}, {U'╣', '+', 'u'}, {U'┬', '+', 'w'}, {U'╦', '+', 'w'},
    {U'┴', '+', 'v'}, {U'╩', '+', 'v'}, {U'┼', '+', 'n'}, {U'╬', '+', 'n'}, {U'░', '#', 'h'}, {U'▒', '#', 'a'},
    {U'▓', '#', 'a'}, {U'█', '#', '0'}, {U'▄', '#', 0},   {U'▀', '#', 0},   {U'■', '#', 0},   {U'ƒ', 'f', 0},
    {U'ı', 'i', 0},   {U'‗', '_', 0},   {U'☺', 'o', 0},   {U'☻', 'o', 0},   {U'♥', '*', 0},   {U'♦', '*', 0},
    {U'♣', '*', 0},   {U'♠', '*', 0},   {U'•', '*', 0},   {U'◘', '#', 0},   {U'○', 'o', 0},   {U'◙', '#', 0},
    {U'♂', 'o', 0},   {U'♀', 'o', 0},   {U'♪', 'd', 0},   {U'♫', 'd', 0},   {U'☼', '*', 0},   {U'►', '>', 0},
    {U'◄', '<', 0},   {U'↕', '|', 0},   {U'‼', '!', 0},   {U'▬', '-', 0},   {U'↨', '|', 0},   {U'↑', '^', 0},
    {U'↓', 'v', 0},   {U'→', '>', 0},   {U'←', '<', 0},   {U'∟', '+', 0},   {U'↔', '-', 0},   {U'▲', '^', 0},
    {U'▼', 'v', 0},   {U'⌂', '^', 0},   {U'€', 'E', 0},   {U'Š', 'S', 0},   {U'š', 's', 0},   {U'Ž', 'Z', 0},
    {U'ž', 'z', 0},   {U'Œ', 'O', 0},   {U'œ', 'o', 0},   {U'Ÿ', 'Y', 0},
};

// The result points into the constant table and is null for a glyph it does not list.
const StandIn* stand_in_of(char32_t glyph) {
    const auto* found = std::find_if(std::begin(stand_ins), std::end(stand_ins), [glyph](const StandIn& s) {
        return s.glyph == glyph;
    });
    return found == std::end(stand_ins) ? nullptr : found;
}

}  // namespace

// The match is exact, case and hyphen included: "utf8" would give ascii.
Charset charset_named(std::string_view codeset) {
    if (codeset == "UTF-8") return Charset::utf8;
    if (codeset == "ISO-8859-1") return Charset::latin1;
    if (codeset == "ISO-8859-15") return Charset::latin9;
    return Charset::ascii;
}

Charset locale_charset() {
    // Must run before nl_langinfo, which otherwise reports the codeset of the "C" locale the
    // program starts in.
    std::setlocale(LC_ALL, "");
    return charset_named(nl_langinfo(CODESET));
}

bool representable(char32_t glyph, Charset charset) {
    switch (charset) {
    case Charset::utf8: return true;
    case Charset::ascii: return glyph < 0x80;
    case Charset::latin1: return glyph < 0x100;
    case Charset::latin9:
        for (const auto& change : latin9_changes) {
            // Both tests come before the general range check: U+20AC (the euro) is above 0xFF yet
            // has byte A4, while U+00A4 is below 0x100 yet has lost that byte. A letter such as
            // U+00E9 matches neither and passes the last test.
            if (glyph == change.character) return true;
            if (glyph == change.byte) return false;
        }
        return glyph < 0x100;
    }
    return false;
}

char32_t typed_character(unsigned char byte, Charset charset) {
    if (byte < 0x80) return byte;
    if (charset == Charset::ascii) return 0;
    if (charset == Charset::latin9)
        for (const auto& change : latin9_changes)
            if (byte == change.byte) return change.character;
    return byte;
}

char ascii_stand_in(char32_t glyph) {
    if (glyph < 0x80) return static_cast<char>(glyph);
    if (glyph >= 0xA0 && glyph <= 0xFF) return latin1_stand_ins[glyph - 0xA0];
    // Code points 0x80 to 0x9F are in neither table, so they end as "?" like any unlisted glyph.
    if (const StandIn* known = stand_in_of(glyph)) return known->ascii;
    return '?';
}

char line_drawing_letter(char32_t glyph) {
    const StandIn* known = stand_in_of(glyph);
    // Zero covers two cases: a glyph absent from the table, and one listed without a letter, such
    // as the euro.
    return known == nullptr ? 0 : known->line_drawing;
}

std::string in_charset(std::string_view utf8, Charset charset) {
    if (charset == Charset::utf8) return std::string(utf8);
    std::string out;
    for (char32_t glyph : decode_utf8(utf8)) {
        if (!representable(glyph, charset)) {
            out.push_back(ascii_stand_in(glyph));
            continue;
        }
        char32_t byte = glyph;
        // Needs no test for Latin-9: the table's characters all lie above 0xFF, so in the other
        // charsets they were already replaced above. In Latin-9 the euro becomes byte A4; in
        // Latin-1 it has gone out as "E".
        for (const auto& change : latin9_changes)
            if (glyph == change.character) byte = change.byte;
        out.push_back(static_cast<char>(byte));
    }
    return out;
}
