/*
 * Checks the two byte rings between the program and an I/O thread, above all who is woken and
 * when. The program's side calls write and read; the thread's side calls push_received, or works
 * in place through hold() and then commit_received. Wakes go both ways: the callback given to
 * DeviceRings rouses the thread, and Events::notify wakes the program. The fixture counts both,
 * and the tests play both sides in one thread, so the counts are exact.
 */
#include "platform/device_rings.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

// Counts the notifications the program would wake on.
class CountingEvents : public Events {
public:
    // Time stands still and waits return at once, so nothing here can block a test.
    Millis now() const override { return 0; }
    void wait_until(Millis) override {}
    void notify() override { ++notified; }
    int notified = 0;
};

// Member order matters: members are built in the order declared, and rings is given events and a
// callback that counts in woken, so both have to stand before it.
struct Rings {
    explicit Rings(DeviceRings::WriterWake writer_wake = DeviceRings::WriterWake::any_room, std::size_t size = 8)
        : rings(events, [this] { ++woken; }, writer_wake) {
        EXPECT_TRUE(rings.make(size, size));
    }
    CountingEvents events;
    int woken = 0;  // the I/O thread roused
    DeviceRings rings;
};

// What decides is the state before the read. With 8 of 8 held, taking 1 or all 8 rouses the thread
// once; with 7 held it already had room, so no wake is due.
TEST(DeviceRings, TheThreadIsRousedOnlyWhenAFullReceiveRingGetsRoom) {
    struct Case {
        std::size_t held;
        std::size_t taken;
        int woken;
    };
    const Case cases[] = {{8, 1, 1}, {8, 8, 1}, {7, 1, 0}, {7, 7, 0}, {0, 1, 0}};
    for (auto [held, taken, woken] : cases) {
        Rings r;
        r.rings.push_received(std::string(held, 'x'));
        char out[8];
        EXPECT_EQ(r.rings.read(out, taken), std::min(held, taken));
        EXPECT_EQ(r.woken, woken) << held << " held, " << taken << " taken";
    }
}

// write returns what fitted: after "abc", 8 more bytes find room for 5. That second write rouses
// nobody, since the thread still has bytes to send, and an empty write leaves the ring empty.
TEST(DeviceRings, TheThreadIsRousedOnlyWhenAnEmptyTransmitRingGetsBytes) {
    Rings r;
    EXPECT_EQ(r.rings.write(""), 0u);
    EXPECT_EQ(r.woken, 0);
    EXPECT_EQ(r.rings.write("abc"), 3u);
    EXPECT_EQ(r.woken, 1);
    EXPECT_EQ(r.rings.write("defghijk"), 5u);  // no more room than that
    EXPECT_EQ(r.woken, 1);
    EXPECT_EQ(r.rings.transmit_room(), 0u);
    EXPECT_EQ(r.rings.write("l"), 0u);
    EXPECT_EQ(r.woken, 1);
}

TEST(DeviceRings, TheProgramIsNotifiedOnlyOfBytesInAnEmptyReceiveRing) {
    Rings r;
    r.rings.push_received("ab");
    EXPECT_EQ(r.events.notified, 1);
    r.rings.push_received("cd");
    EXPECT_EQ(r.events.notified, 1);
    EXPECT_EQ(r.rings.received(), 4u);
    char out[8];
    EXPECT_EQ(std::string(out, r.rings.read(out, 8)), "abcd");

    // Read in place, into the room behind the last byte.
    auto [room, size] = r.rings.hold().receive().back_room();
    ASSERT_GE(size, 2u);
    room[0] = 'e';
    room[1] = 'f';
    r.rings.commit_received(2);
    EXPECT_EQ(r.events.notified, 2);
    // The room has to be asked for again, because the commit moved the back of the ring on by two.
    std::tie(room, size) = r.rings.hold().receive().back_room();
    room[0] = 'g';
    r.rings.commit_received(1);
    EXPECT_EQ(r.events.notified, 2);
    EXPECT_EQ(std::string(out, r.rings.read(out, 8)), "efg");
}

// sent(n) drops n bytes and returns whether a waiting writer is to be told. A quarter of 8 is 2
// bytes: 7 held and 1 sent goes from 1 free to 2 and tells, 6 held and 1 sent goes from 2 to 3 and
// does not, the mark being passed already.
TEST(DeviceRings, AWriterIsToldOfRoomByTheDevicesRuleAndAlwaysOfAnEmptyRing) {
    using enum DeviceRings::WriterWake;
    struct Case {
        DeviceRings::WriterWake rule;
        std::size_t held;  // in a ring of 8
        std::size_t sent;
        bool waited_on;
    };
    const Case cases[] = {
        {any_room, 8, 1, true},       {any_room, 7, 1, false},      {any_room, 3, 3, true},
        {any_room, 8, 0, true},       // full before, as the thread found it
        {quarter_free, 8, 1, false},  // one byte free: not yet a quarter
        {quarter_free, 8, 2, true},   {quarter_free, 7, 1, true},   {quarter_free, 6, 1, false},
        {quarter_free, 6, 6, true},
    };
    for (auto [rule, held, sent, waited_on] : cases) {
        Rings r{rule};
        r.rings.write(std::string(held, 'x'));
        EXPECT_EQ(r.rings.hold().sent(sent), waited_on)
            << (rule == any_room ? "any room, " : "a quarter free, ") << held << " held, " << sent << " sent";
        EXPECT_EQ(r.rings.transmit_room(), 8 - held + sent);
    }
}

TEST(DeviceRings, PendingCountsTheTransmitRingAndWhatLiesBeyondIt) {
    Rings r;
    r.rings.write("abcde");
    EXPECT_EQ(r.rings.pending(), 5u);
    {
        auto held = r.rings.hold();
        EXPECT_EQ(held.transmit().front(), "abcde");
        held.sent(3);
        // Three bytes moved from the ring to the driver, so the sum stays 2 + 3 = 5. set_beyond
        // replaces the earlier figure and does not add to it.
        held.set_beyond(3);
    }
    EXPECT_EQ(r.rings.pending(), 5u);
    r.rings.hold().set_beyond(0);
    EXPECT_EQ(r.rings.pending(), 2u);
    r.rings.hold().clear();
    EXPECT_EQ(r.rings.pending(), 0u);
    r.rings.write("fg");
    r.rings.hold().set_beyond(4);
    r.rings.free();
    EXPECT_EQ(r.rings.pending(), 4u);  // the ring is gone, the driver's bytes are not
    EXPECT_EQ(r.rings.transmit_room(), 0u);
}

// Growing discards what the rings held: "abc" is gone and pending is 0 afterwards. A request for
// less than the present 16 leaves the capacity alone.
TEST(DeviceRings, EnlargingGivesEmptyRingsAndNeverShrinks) {
    Rings r{DeviceRings::WriterWake::any_room, 8};
    r.rings.write("abc");
    {
        auto held = r.rings.hold();
        held.enlarge(16);
        EXPECT_EQ(held.receive().capacity(), 16u);
        EXPECT_EQ(held.transmit().capacity(), 16u);
        held.enlarge(4);
        EXPECT_EQ(held.transmit().capacity(), 16u);
    }
    EXPECT_EQ(r.rings.pending(), 0u);
}

// Lines start out all on, so noting a default ModemLines is no change. The second argument asks
// for a notification even when the lines are the same.
TEST(DeviceRings, TheProgramIsNotifiedOfLinesThatChangedOrOfAnotherChange) {
    Rings r;
    const ModemLines off{false, false, false};
    r.rings.note_lines(ModemLines{}, false);
    EXPECT_EQ(r.events.notified, 0);
    r.rings.note_lines(off, false);
    EXPECT_EQ(r.events.notified, 1);
    EXPECT_EQ(r.rings.lines(), off);
    r.rings.note_lines(off, true);  // the driver's queue moved, say
    EXPECT_EQ(r.events.notified, 2);
}

TEST(DeviceRings, ErrorsAreTakenOnceAndNewRingsStartWithout) {
    Rings r;
    r.rings.hold().errors().overflow = true;
    EXPECT_TRUE(r.rings.take_errors().overflow);
    EXPECT_FALSE(r.rings.take_errors().overflow);
    r.rings.hold().errors().line_error = true;
    // make may be called again on rings in use: it sets the new size and forgets an error nobody
    // has taken.
    EXPECT_TRUE(r.rings.make(4, 4));
    EXPECT_FALSE(r.rings.take_errors().line_error);
    EXPECT_EQ(r.rings.transmit_room(), 4u);
}

}  // namespace
