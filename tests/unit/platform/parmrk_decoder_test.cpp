// Decoding what a tty with PARMRK hands over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/parmrk_decoder.h"

using namespace std::string_literals;

namespace {

// marks holds zero-based positions in bytes, not in raw: for a FF 00 x, the x is at 3 in raw but
// is marked at 1, because the two prefix bytes are dropped.
struct DecodeCase {
    std::string raw;
    std::string bytes;
    std::vector<MarkedByte> marks;
};

TEST(ParmrkDecoder, Sequences) {
    const DecodeCase cases[] = {
        {"plain", "plain", {}},
        {"\xff\xff"s, "\xff"s, {}},
        {"a\xff\xff\xff\xff" "b"s, "a\xff\xff" "b"s, {}},
        {"a\xff\0x"s, "ax", {{1, Mark::error}}},
        {"\xff\0\0"s, "\0"s, {{0, Mark::brk}}},
        {"\xff\0\xff"s, "\xff"s, {{0, Mark::error}}},  // 0xFF itself arrived damaged
        {"\xff" "A"s, "\xff" "A"s, {}},               // not a driver sequence: both kept
        {"\0\0"s, "\0\0"s, {}},
    };
    for (const auto& [raw, bytes, marks] : cases) {
        ParmrkDecoder decoder;
        std::string out;
        std::vector<MarkedByte> got;
        decoder.decode(raw, out, got);
        EXPECT_EQ(out, bytes);
        EXPECT_EQ(got, marks);
    }
}

TEST(ParmrkDecoder, ASequenceCutBetweenBlocksIsCarriedOver) {
    const std::string raw = "x\xff\xffy\xff\0z\xff\0\0w"s;
    for (std::size_t cut1 = 0; cut1 <= raw.size(); ++cut1) {
        // Starting at cut1 allows an empty middle block and both cuts inside one sequence: cuts 5
        // and 6 deliver FF, 00 and z in three calls, so the decoder must remember its place
        // between them.
        for (std::size_t cut2 = cut1; cut2 <= raw.size(); ++cut2) {
            ParmrkDecoder decoder;
            std::string out;
            std::vector<MarkedByte> marks;
            decoder.decode(raw.substr(0, cut1), out, marks);
            decoder.decode(raw.substr(cut1, cut2 - cut1), out, marks);
            decoder.decode(raw.substr(cut2), out, marks);
            EXPECT_EQ(out, "x\xffyz\0w"s) << cut1 << " " << cut2;
            // Positions count over the whole of out, not per block: x, FF and y come first, so z
            // is 3 and the break's zero byte is 4.
            EXPECT_EQ(marks, (std::vector<MarkedByte>{{3, Mark::error}, {4, Mark::brk}})) << cut1 << " " << cut2;
        }
    }
}

}  // namespace
