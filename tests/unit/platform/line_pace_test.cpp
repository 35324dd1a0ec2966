// The pace of a device server's line, on a clock the test moves.
#include <gtest/gtest.h>

#include "platform/line_pace.h"

namespace {

TEST(LinePace, AFreshLineTakesAbout100MsAhead) {
    LinePace pace{9600, 10};  // 960 bytes a second
    EXPECT_EQ(pace.allowance(0), 96u);
    LinePace slow{300, 10};
    EXPECT_EQ(slow.allowance(0), 16u);  // never less than a few bytes
}

TEST(LinePace, WhatIsSpentComesBackAtTheLinesRate) {
    LinePace pace{9600, 10};
    pace.spent(pace.allowance(0));
    EXPECT_EQ(pace.allowance(0), 0u);
    EXPECT_EQ(pace.wait_ms(), 2);  // a byte every 1.04 ms
    EXPECT_EQ(pace.allowance(10), 9u);
    EXPECT_EQ(pace.allowance(50), 48u);
}

TEST(LinePace, AnIdleLineSavesNoMoreThanItsWindow) {
    LinePace pace{9600, 10};
    pace.spent(pace.allowance(0));
    EXPECT_EQ(pace.allowance(60'000), 96u);
}

TEST(LinePace, WithoutARateNothingIsPaced) {
    for (LinePace pace : {LinePace{}, LinePace{0, 10}}) {
        pace.spent(1'000'000);
        EXPECT_GE(pace.allowance(0), 1'000'000u);
    }
}

TEST(LinePace, TheFrameCountsItsBits) {
    const std::pair<unsigned, std::size_t> cases[] = {{10, 96}, {11, 87}, {12, 80}};  // 8N1, 7E2 / 8E1, 8E2
    for (auto [bits, ahead] : cases) EXPECT_EQ(LinePace(9600, bits).allowance(0), ahead) << bits;
}

}  // namespace
