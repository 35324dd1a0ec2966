/*
 * Converts bytes to displayable code points and back. decode_utf8 reads UTF-8 sequences and falls
 * back to cp850_glyph for a byte it cannot use, so text in either encoding yields glyphs.
 * outside_glyphs runs that decoder first, then swaps the control characters left in its result for
 * glyphs. encode_utf8 goes the other way without using the tables. The functions keep no state
 * between calls.
 */
#include "platform/cp850.h"

#include <array>

namespace {

constexpr std::array<char32_t, 32> low_glyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Indexed by the byte minus 128, so the order of the entries is the mapping: byte 130 is entry 2,
// é.
constexpr std::array<char32_t, 128> high_glyphs = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'ø', U'£', U'Ø', U'×', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'®', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'Á', U'Â', U'À', U'©', U'╣', U'║', U'╗', U'╝', U'¢', U'¥', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'ã', U'Ã', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'¤',
    U'ð', U'Ð', U'Ê', U'Ë', U'È', U'ı', U'Í', U'Î', U'Ï', U'┘', U'┌', U'█', U'▄', U'¦', U'Ì', U'▀',
    U'Ó', U'ß', U'Ô', U'Ò', U'õ', U'Õ', U'µ', U'þ', U'Þ', U'Ú', U'Û', U'Ù', U'ý', U'Ý', U'¯', U'´',
    U'\u00AD', U'±', U'‗', U'¾', U'¶', U'§', U'÷', U'¸', U'°', U'¨', U'·', U'¹', U'³', U'²', U'■', U'\u00A0',
};

}  // namespace

char32_t cp850_glyph(unsigned char byte) {
    if (byte < 32) return low_glyphs[byte];
    if (byte == 127) return U'\u2302';
    if (byte < 128) return byte;
    return high_glyphs[byte - 128];
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    // Each code point uses up at least one byte, so this room is enough for the whole result.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // start a sequence.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool valid = extra >= 0;
        for (int k = 1; valid && k <= extra; ++k) {
            if (i + k >= text.size()) { valid = false; break; }
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) { valid = false; break; }
            // Each continuation byte adds six low bits: C3 A9 starts as 3 and becomes 3 * 64 +
            // 0x29 = 0xE9, é.
            cp = (cp << 6) | (c & 0x3F);
        }
        if (valid && extra > 0 && (cp < 0x80 || cp > 0x10FFFF)) valid = false;
        if (!valid) {
            // Only the first byte is given up; the bytes after it are tried again as starts of
            // their own.
            out.push_back(cp850_glyph(b));
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+2302 goes out as E2 8C 82: the top four bits, then six and six.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u32string outside_glyphs(std::string_view bytes) {
    std::u32string glyphs = decode_utf8(bytes);
    // C2 85 decodes to U+0085, a control character, and becomes the glyph of byte 0x85, à. The
    // range ends below 0xa0, so the cast loses nothing.
    for (char32_t& glyph : glyphs)
        if (glyph < 0x20 || (glyph >= 0x7f && glyph < 0xa0)) glyph = cp850_glyph(static_cast<unsigned char>(glyph));
    return glyphs;
}
