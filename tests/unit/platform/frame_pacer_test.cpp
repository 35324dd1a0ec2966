#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

namespace {

// A terminal whose picture goes stale when the test says so and which
// counts the frames drawn.
class PacedTerminal : public InteractiveTerminal {
public:
    void hand_over(Position) override {}
    void take_back() override {}
    void beep() override {}
    void show_insert_mode(bool) override {}
    InputHandle input_handle() const override { return -1; }
    void read_keys(Keyboard&, Millis) override {}
    Millis keys_due() const override { return due; }
    bool needs_render() const override { return stale; }
    void render() override {
        ++frames;
        stale = false;
    }
    void resized() override { stale = true; }

    bool stale = false;
    Millis due = forever;
    int frames = 0;
};

TEST(FramePacer, AChangedPictureIsDrawnAtOnceThenAtMostOneFramePerInterval) {
    PacedTerminal terminal;
    FramePacer pacer{terminal};
    terminal.stale = true;
    EXPECT_EQ(pacer.draw_and_wake_by(1000, forever), forever);
    EXPECT_EQ(terminal.frames, 1);

    // A change 10 ms later waits for the next frame, and the wait wakes for it.
    terminal.stale = true;
    EXPECT_EQ(pacer.draw_and_wake_by(1010, forever), 1000 + FramePacer::frame_interval);
    EXPECT_EQ(terminal.frames, 1);
    EXPECT_EQ(pacer.draw_and_wake_by(1000 + FramePacer::frame_interval, forever), forever);
    EXPECT_EQ(terminal.frames, 2);
}

TEST(FramePacer, AnUnchangedPictureIsNotDrawnAndTheWaitKeepsItsDeadline) {
    PacedTerminal terminal;
    FramePacer pacer{terminal};
    EXPECT_EQ(pacer.draw_and_wake_by(500, 2000), 2000);
    EXPECT_EQ(terminal.frames, 0);
}

TEST(FramePacer, TheWaitWakesByTheEarliestOfDeadlineFrameAndHeldKeys) {
    struct Case {
        Millis deadline;
        Millis keys_due;
        Millis wake;
    };
    // The first frame went out at 1000; the picture changed again at 1010.
    const Millis next_frame = 1000 + FramePacer::frame_interval;
    const Case cases[] = {
        {forever, forever, next_frame},
        {1020, forever, 1020},
        {forever, 1025, 1025},
        {2000, 1100, next_frame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deadline);
        PacedTerminal terminal;
        FramePacer pacer{terminal};
        terminal.stale = true;
        pacer.draw_and_wake_by(1000, forever);
        terminal.stale = true;
        terminal.due = c.keys_due;
        EXPECT_EQ(pacer.draw_and_wake_by(1010, c.deadline), c.wake);
    }
}

}  // namespace
