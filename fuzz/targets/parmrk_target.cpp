/*
 * Checks the decoder of a marked tty stream in three ways: its output obeys the size and order
 * rules, cutting the stream in two changes nothing, and error-free data comes back intact. Each
 * decoding starts with a fresh decoder, so no state passes from one check to the next.
 */
#include <string>
#include <vector>

#include "fuzz/invariant.h"
#include "fuzz/targets.h"
#include "platform/parmrk_decoder.h"

namespace {

struct Decoded {
    std::string bytes;
    std::vector<MarkedByte> marks;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

Decoded decode_in_blocks(std::string_view raw, std::size_t cut) {
    ParmrkDecoder decoder;
    Decoded decoded;
    // Both blocks go through the same decoder and append to the same output, so a marker split by
    // the cut must be completed from what the decoder remembers.
    decoder.decode(raw.substr(0, cut), decoded.bytes, decoded.marks);
    decoder.decode(raw.substr(cut), decoded.bytes, decoded.marks);
    return decoded;
}

void check_decoded(std::string_view raw, const Decoded& decoded) {
    expect(decoded.bytes.size() <= raw.size(), "never more bytes out than in");
    expect(decoded.marks.size() * 3 <= raw.size(), "every mark takes three bytes in");
    for (std::size_t i = 0; i < decoded.marks.size(); ++i) {
        const MarkedByte& mark = decoded.marks[i];
        // Checked before the last test in the loop, which uses the index to read the decoded
        // bytes.
        expect(mark.index < decoded.bytes.size(), "a mark points at a decoded byte");
        expect(i == 0 || mark.index > decoded.marks[i - 1].index, "marks come in order, one per byte");
        expect(mark.mark != Mark::brk || decoded.bytes[mark.index] == '\0', "a break reads as a NUL");
    }
}

// What the tty hands over for data received without error: 0xFF doubled.
std::string as_marked_by_tty(std::string_view data) {
    std::string raw;
    for (char c : data) {
        raw += c;
        if (c == '\xff') raw += c;
    }
    return raw;
}

}  // namespace

// The first byte says where the stream is cut into two blocks; the rest is the
// stream the tty delivered.
void fuzz_parmrk(std::string_view input) {
    if (input.empty()) return;
    const std::string_view raw = input.substr(1);
    // Scales the byte to the stream's length: 0 cuts at the start, 255 at the end, and 128 on ten
    // bytes gives 1280 / 255 = 5.
    const std::size_t cut = static_cast<unsigned char>(input[0]) * raw.size() / 255;
    const Decoded whole = decode_in_blocks(raw, raw.size());
    check_decoded(raw, whole);
    expect(decode_in_blocks(raw, cut) == whole, "where a block ends changes nothing");
    const std::string clean = as_marked_by_tty(raw);
    // The empty list also requires that doubled 0xFF bytes leave no mark behind.
    expect(decode_in_blocks(clean, clean.size()) == Decoded{std::string(raw), {}},
           "data without errors comes back as it was sent");
}
