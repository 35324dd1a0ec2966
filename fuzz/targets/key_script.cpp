/*
 * Decodes fuzz bytes into keys with a single forward pass, where the lead byte decides how many
 * bytes the key takes: two, four or one. Every branch moves on or stops, so the loop ends on any
 * input.
 */
#include "fuzz/targets/key_script.h"

namespace {

constexpr unsigned char extended_prefix = 0x00;
constexpr unsigned char code_point_prefix = 0x01;
constexpr char32_t code_points = 0x110000;

unsigned byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

}  // namespace

std::vector<Key> key_script(std::string_view bytes) {
    std::vector<Key> keys;
    for (std::size_t at = 0; at < bytes.size();) {
        const unsigned lead = byte_at(bytes, at);
        if (lead == extended_prefix) {
            if (at + 2 > bytes.size()) break;
            keys.push_back(Key::extended(static_cast<std::uint8_t>(byte_at(bytes, at + 1))));
            at += 2;
        } else if (lead == code_point_prefix) {
            if (at + 4 > bytes.size()) break;
            const char32_t value = (byte_at(bytes, at + 1) << 16) | (byte_at(bytes, at + 2) << 8) | byte_at(bytes, at + 3);
            // The modulo keeps the value inside the Unicode range: 01 11 00 05 reads as 0x110005
            // and gives code point 5.
            keys.push_back(Key::of(value % code_points));
            at += 4;
        } else {
            keys.push_back(Key::of(lead));
            ++at;
        }
    }
    return keys;
}
