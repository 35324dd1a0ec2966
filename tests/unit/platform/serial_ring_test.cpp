/*
 * Checks that ByteRing returns bytes in order and exposes only one contiguous piece at a time, so
 * a reader must alternate front and drop to get past the wrap.
 */
#include "platform/serial_ring.h"

#include <gtest/gtest.h>

#include <string>

TEST(ByteRing, FrontIsTheOnePieceAtTheHeadAcrossTheWrap) {
    ByteRing ring{8};
    EXPECT_EQ(ring.front(), "");
    EXPECT_EQ(ring.push("abcdef"), 6u);
    EXPECT_EQ(ring.front(), "abcdef");
    ring.drop(4);
    EXPECT_EQ(ring.push("ghijkl"), 6u);  // "ef" + "gh" to the end, "ijkl" from the start
    EXPECT_EQ(ring.size(), 8u);
    EXPECT_EQ(ring.front(), "efgh");
    ring.drop(4);
    EXPECT_EQ(ring.front(), "ijkl");
    ring.drop(4);
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.front(), "");
}

TEST(ByteRing, FrontThenDropGivesEveryByteInOrder) {
    ByteRing ring{5};
    std::string in, out;
    for (int i = 0; i < 300; ++i) in += static_cast<char>(i);
    std::size_t fed = 0;
    while (out.size() < in.size()) {
        // Up to three bytes go in and at most two come out per round, so the five-byte ring fills;
        // fed advances only by what push accepted.
        fed += ring.push(std::string_view(in).substr(fed, 3));
        std::string_view piece = ring.front().substr(0, 2);
        out += piece;
        ring.drop(piece.size());
    }
    EXPECT_EQ(out, in);
}
