// The echo of the PC exchanges keeps back the lines no frame could show: what
// the screen shows whenever the program waits (when a frame may be drawn),
// and the screen after the transfer, are those of echoing every line.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "tests/unit/pclink/pc_link_fixture.h"

namespace {

// The rows the echo writes on (a line of at most 239 columns does not scroll).
bool same_echo_rows(const TextScreen& a, const TextScreen& b) {
    for (int row = 22; row <= TextScreen::rows; ++row)
        for (int column = 1; column <= TextScreen::columns; ++column)
            if (a.at(row, column) != b.at(row, column)) return false;
    return true;
}

// Lines of every kind an echo meets: empty, short, exactly 80 columns, one
// more, long enough to run on to rows 23 and 24, with an LF inside.
std::vector<std::string> mixed_lines() {
    std::mt19937 random(7);
    const std::size_t lengths[] = {0, 1, 12, 79, 80, 81, 160, 170, 239};
    std::vector<std::string> lines;
    for (int number = 0; number < 400; ++number) {
        std::string line = "N" + std::to_string(number) + " ";
        line.resize(lengths[random() % std::size(lengths)], static_cast<char>('A' + number % 26));
        if (number % 37 == 5 && line.size() > 3) line[2] = '\n';
        lines.push_back(line);
    }
    return lines;
}

class EchoTest : public PcLinkTest {
protected:
    // The screens that echoing every line gives, one after each line, and
    // last the one the transfer leaves (after_last applied).
    static std::vector<TextScreen> every_echo(const std::vector<std::string>& lines, bool blank_after_last) {
        TestState reference;
        reference.screen.set_colours(white_on_black);
        std::vector<TextScreen> screens;
        for (const std::string& line : lines) {
            clear_field(reference.state, 22, 1, 80);
            reference.screen.move_to(22, 1);
            reference.screen.write_bytes(line);
            screens.push_back(reference.screen);
        }
        if (blank_after_last) clear_field(reference.state, 22, 1, 80);
        screens.push_back(reference.screen);
        return screens;
    }

    // Copies of the screen at every wait from `from` on, every 7 ms, as a
    // frame drawn then would show it; the last ones are taken in the pause
    // that ends the transfer, before its screen is cleared.
    void look_from(Millis from) {
        for (Millis time = from; time < 60000; time += 7)
            t.events.at(time, [this] { looks_.push_back(t.screen); });
    }

    // Each look is one of the screens, in their order, and the last look the
    // last screen.
    void expect_looks_among(const std::vector<TextScreen>& screens) {
        ASSERT_GT(looks_.size(), 50u);
        std::size_t at = 0;
        for (std::size_t look = 0; look < looks_.size(); ++look) {
            while (at < screens.size() && !same_echo_rows(looks_[look], screens[at])) ++at;
            ASSERT_LT(at, screens.size()) << "look " << look << " is no screen that echoing every line gives";
        }
        EXPECT_TRUE(same_echo_rows(looks_.back(), screens.back())) << "the transfer ends on another screen";
    }

    std::vector<TextScreen> looks_;
};

TEST_F(EchoTest, WhatASendingShowsWhileItWaitsAndAfterIsWhatEchoingEveryLineGives) {
    const std::vector<std::string> lines = mixed_lines();
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    dir.write("PROG", file);
    t.events.type_at(0, "PROG\r");
    t.events.type_at(50, "t");
    // A line slow enough for the program to wait on it all along.
    com1.pace_line(9600);
    look_from(100);

    send_to_pc(t.state);

    // The end of the transfer blanks row 22; rows below keep what the long
    // lines left there.
    expect_looks_among(every_echo(lines, true));
}

TEST_F(EchoTest, WhatAReceptionShowsWhileItWaitsIsTheEchoOfTheLastLineThatCame) {
    const std::vector<std::string> lines = mixed_lines();
    const std::vector<TextScreen> screens = every_echo(lines, false);
    // The other PC sends nine lines at a time, 20 ms apart; the program has
    // read all that came whenever it waits, 10 ms after each burst.
    Millis time = 100;
    std::string burst;
    std::vector<std::pair<const TextScreen*, std::size_t>> expected;
    for (std::size_t number = 0; number < lines.size(); ++number) {
        burst += lines[number] + "\r";
        if (number % 9 == 8) {
            com1.send_at(time, burst);
            expected.emplace_back(&screen_at(time + 10), number);
            burst.clear();
            time += 20;
        }
    }
    com1.send_at(time, burst + "\x1a");
    t.events.type_at(0, "RECU\r");
    t.events.type_at(50, "t");

    receive_from_pc(t.state);

    for (auto [look, last] : expected)
        EXPECT_TRUE(same_echo_rows(*look, screens[last])) << "after line " << last << ": " << look->row_text(22);
}

}  // namespace
