#include "platform/key_decoder.h"

#include <algorithm>

namespace {

constexpr char escape = '\033';

struct KeySequence {
    std::string_view bytes;
    Key key;
};

// Every sequence of the terminals in use: xterm and VTE (normal and
// application cursor keys, SS3 function keys), PuTTY (ESC [ n ~ function keys,
// ESC [ 1 ~ / ESC [ 4 ~ for Home and End), the Linux console (ESC [ [ A..E),
// rxvt (ESC [ 7 ~ / 8 ~, ESC O d / c, ESC [ 8 ^), tmux and screen, and the
// keypad of VT terminals in application mode, which sends what is printed
// on its keys.
constexpr KeySequence sequences[] = {
    {"\033[A", keys::up},
    {"\033[B", keys::down},
    {"\033[C", keys::right},
    {"\033[D", keys::left},
    {"\033OA", keys::up},
    {"\033OB", keys::down},
    {"\033OC", keys::right},
    {"\033OD", keys::left},
    {"\033[H", keys::home},
    {"\033OH", keys::home},
    {"\033[1~", keys::home},
    {"\033[7~", keys::home},
    {"\033[F", keys::end},
    {"\033OF", keys::end},
    {"\033[4~", keys::end},
    {"\033[8~", keys::end},
    {"\033[2~", keys::ins},
    {"\033[3~", keys::del},
    {"\033[5~", keys::page_up},
    {"\033[6~", keys::page_down},
    {"\033OP", keys::f1},
    {"\033OQ", keys::f2},
    {"\033OR", Key::extended(61)},
    {"\033OS", Key::extended(62)},
    {"\033[11~", keys::f1},
    {"\033[12~", keys::f2},
    {"\033[13~", Key::extended(61)},
    {"\033[14~", Key::extended(62)},
    {"\033[15~", Key::extended(63)},
    {"\033[17~", Key::extended(64)},
    {"\033[18~", Key::extended(65)},
    {"\033[19~", Key::extended(66)},
    {"\033[20~", Key::extended(67)},
    {"\033[21~", Key::extended(68)},
    {"\033[23~", Key::extended(133)},
    {"\033[24~", Key::extended(134)},
    {"\033[[A", keys::f1},
    {"\033[[B", keys::f2},
    {"\033[[C", Key::extended(61)},
    {"\033[[D", Key::extended(62)},
    {"\033[[E", Key::extended(63)},
    {"\033[Z", Key::extended(15)},  // Shift+Tab
    {"\033[1;5D", keys::ctrl_left},
    {"\033[1;5C", keys::ctrl_right},
    {"\033[1;5F", keys::ctrl_end},
    {"\033[5D", keys::ctrl_left},
    {"\033[5C", keys::ctrl_right},
    {"\033Od", keys::ctrl_left},
    {"\033Oc", keys::ctrl_right},
    {"\033[8^", keys::ctrl_end},
    {"\033Op", Key::of('0')},
    {"\033Oq", Key::of('1')},
    {"\033Or", Key::of('2')},
    {"\033Os", Key::of('3')},
    {"\033Ot", Key::of('4')},
    {"\033Ou", Key::of('5')},
    {"\033Ov", Key::of('6')},
    {"\033Ow", Key::of('7')},
    {"\033Ox", Key::of('8')},
    {"\033Oy", Key::of('9')},
    {"\033Ol", Key::of(',')},
    {"\033Om", Key::of('-')},
    {"\033On", Key::of('.')},
    {"\033Ok", Key::of('+')},
    {"\033Oj", Key::of('*')},
    {"\033Oo", Key::of('/')},
    {"\033OX", Key::of('=')},
    {"\033OM", keys::enter},
};

constexpr std::size_t incomplete = 0;
constexpr std::size_t not_a_sequence = static_cast<std::size_t>(-1);

// The length of the escape sequence at the start of `bytes` by the syntax
// terminals follow (CSI: ESC [, parameters, intermediates, one final byte;
// SS3: ESC O and one byte; the Linux console's ESC [ [ and one letter), so
// that a sequence the table does not know is dropped whole.
std::size_t sequence_length(std::string_view bytes) {
    if (bytes.size() < 2) return incomplete;
    if (bytes[1] == 'O') {
        if (bytes.size() < 3) return incomplete;
        return bytes[2] >= 0x40 && bytes[2] <= 0x7E ? 3 : not_a_sequence;
    }
    if (bytes[1] != '[') return not_a_sequence;
    if (bytes.size() > 2 && bytes[2] == '[') return bytes.size() < 4 ? incomplete : 4;
    std::size_t end = 2;
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
    if (end == bytes.size()) return incomplete;
    if (bytes[end] >= 0x40 && bytes[end] <= 0x7E) return end + 1;
    return not_a_sequence;
}

// The length of the UTF-8 character at the start of `bytes`, incomplete
// when its last bytes have not come yet, not_a_sequence when it is not one.
std::size_t utf8_length(std::string_view bytes, char32_t& character) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4) return not_a_sequence;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return incomplete;
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) return not_a_sequence;
        value = (value << 6) | (next & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return not_a_sequence;
    character = value;
    return length;
}

void add_character(char32_t character, std::vector<Key>& keys) {
    switch (character) {
    case 0: return;  // no character of the charset
    case 10:
    case 13: keys.push_back(keys::enter); return;
    case 8:
    case 127: keys.push_back(keys::backspace); return;
    default: break;
    }
    // Other control characters (Ctrl+letters, Tab, Ctrl+C) are keys in their
    // own right; the C1 range is never typed.
    if (character >= 0x80 && character <= 0x9F) return;
    keys.push_back(Key::of(character));
}

}  // namespace

Millis KeyDecoder::due() const { return held_.empty() ? forever : held_since_ + sequence_wait; }

std::vector<Key> KeyDecoder::decode(std::string_view bytes, Millis now) {
    std::vector<Key> keys;
    // What waited long enough stands as typed before new bytes can complete it.
    if (!held_.empty() && now >= due()) take_held(true, now, keys);
    if (held_.empty()) held_since_ = now;
    for (char byte : bytes) {
        // A VT terminal set to 8-bit controls sends CSI and SS3 as one byte.
        const auto value = static_cast<unsigned char>(byte);
        if (charset_ != Charset::utf8 && value == 0x9B)
            held_ += "\033[";
        else if (charset_ != Charset::utf8 && value == 0x8F)
            held_ += "\033O";
        else
            held_ += byte;
    }
    take_held(false, now, keys);
    return keys;
}

void KeyDecoder::take_held(bool waited, Millis now, std::vector<Key>& keys) {
    std::size_t at = 0;
    while (at < held_.size()) {
        const std::string_view rest = std::string_view(held_).substr(at);
        const auto lead = static_cast<unsigned char>(rest[0]);
        if (lead == escape) {
            const std::size_t length = sequence_length(rest);
            if (length == incomplete && !waited) break;
            if (length == incomplete || length == not_a_sequence) {
                // Escape typed on its own, or before a key that is no sequence.
                keys.push_back(keys::escape);
                at += 1;
                continue;
            }
            const auto* known = std::find_if(std::begin(sequences), std::end(sequences), [&](const KeySequence& s) {
                return s.bytes == rest.substr(0, length);
            });
            if (known != std::end(sequences)) keys.push_back(known->key);
            at += length;
            continue;
        }
        if (charset_ == Charset::utf8 && lead >= 0x80) {
            char32_t character = 0;
            const std::size_t length = utf8_length(rest, character);
            if (length == incomplete && !waited) break;
            if (length == incomplete || length == not_a_sequence) {
                at += 1;  // not a character: dropped
                continue;
            }
            add_character(character, keys);
            at += length;
            continue;
        }
        add_character(typed_character(lead, charset_), keys);
        at += 1;
    }
    held_.erase(0, at);
    // What is left began in this read.
    if (at > 0 && !held_.empty()) held_since_ = now;
}
