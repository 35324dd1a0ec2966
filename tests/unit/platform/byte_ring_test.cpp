/*
 * Pins down a fixed-size byte queue: push copies in what fits and returns that count, front shows
 * the contiguous bytes at the head, and drop frees them. Since front stops where the buffer wraps,
 * a reader has to alternate front and drop to see everything. back_room and commit are the
 * counterpart for a writer that fills the buffer directly.
 */
#include "platform/byte_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        // Feeding 3 and draining 2 soon fills the ring of 5, so later pushes are cut short. fed
        // advances only by what was accepted, and the remainder is offered again.
        fed += ring.push(std::string_view(in).substr(fed, 3));
        std::string_view piece = ring.front().substr(0, 2);
        out += piece;
        ring.drop(piece.size());
    }
    EXPECT_EQ(out, in);
}

TEST(ByteRing, BackRoomIsFilledInPlaceAndTakenInByCommit) {
    ByteRing ring{8};
    auto [at, room] = ring.back_room();
    ASSERT_EQ(room, 8u);
    std::copy_n("abcdef", 6, at);
    ring.commit(6);
    EXPECT_EQ(ring.front(), "abcdef");
    ring.drop(5);
    // Two free bytes at the end, then three at the start.
    auto [end_at, end_room] = ring.back_room();
    ASSERT_EQ(end_room, 2u);
    std::copy_n("gh", 2, end_at);
    ring.commit(2);
    auto [start_at, start_room] = ring.back_room();
    ASSERT_EQ(start_room, 5u);
    std::copy_n("ijklm", 5, start_at);
    ring.commit(6);  // more than the room: only what fits counts
    EXPECT_TRUE(ring.full());
    char out[8];
    EXPECT_EQ(ring.pop(out, 8), 8u);
    EXPECT_EQ(std::string(out, 8), "fghijklm");
}
