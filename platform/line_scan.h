#pragma once
// Most bytes of a text line have no rule of their own: a line takes a run of
// them at once, and only CR, LF, NUL and CTRL+Z are looked at one by one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The length of the run at the front of bytes before the first CR, LF or NUL,
// or CTRL+Z when ctrl_z_stops. None of those is above 26, and text mostly is:
// eight bytes at a time are passed over while none of them is 26 or below.
inline std::size_t plain_run_length(std::string_view bytes, bool ctrl_z_stops) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    for (;;) {
        for (std::uint64_t word; at + 8 <= size; at += 8) {
            std::memcpy(&word, data + at, 8);
            // Some byte of the word below 27 (a byte of 128 and above never counts).
            if (((word - ones * 27) & ~word & high_bits) != 0) break;
        }
        for (const std::size_t stop = at + 8 < size ? at + 8 : size; at < stop; ++at) {
            const unsigned char c = data[at];
            if (c > 26) continue;
            if (c == '\r' || c == '\n' || c == '\0' || (c == 26 && ctrl_z_stops)) return at;
        }
        if (at == size) return size;
    }
}
