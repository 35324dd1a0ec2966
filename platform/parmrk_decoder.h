#pragma once
// A tty with PARMRK (and ISTRIP off) marks what its receiver saw:
//   0xFF 0xFF      a real 0xFF byte
//   0xFF 0x00 x    byte x arrived with a parity or framing error
//   0xFF 0x00 0x00 a break
// The decoder turns such a stream back into bytes and marks. Blocks may cut a
// sequence anywhere: the state carries it over to the next block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class Mark : std::uint8_t { error, brk };

struct MarkedByte {
    std::size_t index;  // into the decoded bytes
    Mark mark;
    friend bool operator==(const MarkedByte&, const MarkedByte&) = default;
};

class ParmrkDecoder {
public:
    // Appends the decoded bytes of raw to out and their marks to marks.
    void decode(std::string_view raw, std::string& out, std::vector<MarkedByte>& marks);

private:
    enum class Phase { plain, after_ff, after_ff_00 };
    Phase phase_ = Phase::plain;
};
