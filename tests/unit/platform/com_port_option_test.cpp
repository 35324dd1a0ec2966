// The com-port option's commands and what the server's answers make of the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com_port_option.h"

namespace {

using namespace std::string_literals;

// The commands of an opening, split into (command, value) as the server reads them.
std::vector<ComPortNotice> commands_of(const std::string& wire) {
    TelnetCodec server{true};
    // The server side reads the client's subnegotiations the way the client reads its own.
    std::string bytes = wire;
    // The codec's own replies are collected because decode asks for a place to put them; the tests
    // look at the commands alone.
    std::string replies;
    std::vector<ComPortNotice> commands;
    server.decode(bytes.data(), bytes.size(), replies, commands);
    return commands;
}

TEST(ComPortOption, TheOpeningSetsTheLineThenTheLinesAndMasksThenPurges) {
    LineSettings settings;
    settings.speed = 9600;
    settings.data_bits = 7;
    settings.parity = Parity::even;
    settings.stop_bits = StopBits::two;
    // The speed travels as four bytes, high byte first: 9600 is 0x2580, hence 00 00 25 80. That
    // literal needs the s suffix, as a plain one would end at its first zero byte. Order counts
    // beyond this comparison: checks here and below pick parity at index 2, stop bits at 3 and RTS
    // at 6.
    const std::vector<ComPortNotice> expected = {
        {1, "\x00\x00\x25\x80"s}, {2, "\x07"}, {3, "\x03"}, {4, "\x02"},
        {5, "\x01"},  // no flow control
        {5, "\x08"},  // DTR on
        {5, "\x0b"},  // RTS on
        {11, "\xbb"}, {10, "\x1e"}, {12, "\x01"}};
    EXPECT_EQ(commands_of(com_port_opening(settings)), expected);
    // Turning RTS off does not leave its command out: the same seventh place carries 0x0c instead
    // of 0x0b.
    settings.rts_off = true;
    EXPECT_EQ(commands_of(com_port_opening(settings))[6], (ComPortNotice{5, "\x0c"}));
}

// Each number is checked both ways: the opening must send it, and take_notice must turn it back
// into the same enum value. An answer's code is the command's plus 100, so parity goes out as 3
// and returns as 103, stop size as 4 and 104. Note that two stop bits are 2 and one and a half are
// 3.
TEST(ComPortOption, ParitiesAndStopSizesByTheirNumbers) {
    const std::pair<Parity, char> parities[] = {
        {Parity::none, 1}, {Parity::odd, 2}, {Parity::even, 3}, {Parity::mark, 4}, {Parity::space, 5}};
    for (auto [parity, code] : parities) {
        LineSettings settings;
        settings.parity = parity;
        EXPECT_EQ(commands_of(com_port_opening(settings))[2].value, std::string(1, code));
        ComPortLine line;
        take_notice({103, std::string(1, code)}, line);
        EXPECT_EQ(line.parity, parity);
    }
    const std::pair<StopBits, char> stops[] = {{StopBits::one, 1}, {StopBits::two, 2}, {StopBits::one_and_half, 3}};
    for (auto [stop, code] : stops) {
        LineSettings settings;
        settings.stop_bits = stop;
        EXPECT_EQ(commands_of(com_port_opening(settings))[3].value, std::string(1, code));
        ComPortLine line;
        take_notice({104, std::string(1, code)}, line);
        EXPECT_EQ(line.stop_bits, stop);
    }
}

// 0xff is Telnet's escape byte, so inside a subnegotiation it has to be doubled or it would read
// as the start of a command. The speed's bytes 00 ff ff 00 become 00 ff ff ff ff 00, framed by ff
// fa 2c 01 before and ff f0 after: 12 bytes. Decoding must undo the doubling before take_notice
// sees the value, which it expects to be four bytes long.
TEST(ComPortOption, ASpeedWith0xFFBytesGoesDoubledAndComesBackWhole) {
    LineSettings settings;
    settings.speed = 0x00ffff00;
    const std::string wire = com_port_opening(settings);
    EXPECT_EQ(wire.substr(0, 12), "\xff\xfa\x2c\x01\x00\xff\xff\xff\xff\x00\xff\xf0"s);
    ComPortLine line;
    take_notice({101, commands_of(wire)[0].value}, line);
    EXPECT_EQ(line.speed, 0x00ffff00u);
}

// answered() must stay false after each of the speed, data size and parity answers and turn true
// with the stop size. The purge is followed separately: purged is still false at that point and is
// set by answer 112.
TEST(ComPortOption, TheLineIsAnsweredOnceItsFourParametersAre) {
    ComPortLine line;
    for (const ComPortNotice& answer : {ComPortNotice{101, "\x00\x00\x25\x80"s}, ComPortNotice{102, "\x08"},
                                        ComPortNotice{103, "\x01"}}) {
        take_notice(answer, line);
        EXPECT_FALSE(line.answered());
    }
    take_notice({104, "\x01"}, line);
    EXPECT_TRUE(line.answered());
    EXPECT_FALSE(line.purged);
    take_notice({112, "\x01"}, line);
    EXPECT_TRUE(line.purged);
    EXPECT_EQ(line.speed, 9600u);
    EXPECT_EQ(line.data_bits, 8);
}

// expected is a plain function pointer so that a row can build its line with a captureless lambda,
// starting from a default ComPortLine and changing just what the notice should touch.
struct NoticeCase {
    const char* what;
    ComPortNotice notice;
    ComPortLine (*expected)();
};

// Code 107 carries a bit mask: 0xb0 is 0x80 + 0x20 + 0x10, all three lines on, while the low four
// bits only say what changed and count for nothing. Rows that expect a default ComPortLine require
// a notice that is unknown, out of range or too short to leave the line as it was.
TEST(ComPortOption, NoticeTable) {
    const NoticeCase cases[] = {
        {"modem lines all on", {107, "\xb0"}, [] { ComPortLine l; l.lines = ModemLines{}; return l; }},
        {"modem lines off, change bits ignored", {107, "\x0f"},
         [] { ComPortLine l; l.lines = ModemLines{false, false, false}; return l; }},
        {"DSR only", {107, "\x20"}, [] { ComPortLine l; l.lines = ModemLines{false, true, false}; return l; }},
        {"ring indicator only", {107, "\x40"}, [] { ComPortLine l; l.lines = ModemLines{false, false, false}; return l; }},
        {"overrun", {106, "\x02"}, [] { ComPortLine l; l.overrun = true; return l; }},
        {"parity", {106, "\x04"}, [] { ComPortLine l; l.parity_error = true; return l; }},
        {"framing", {106, "\x08"}, [] { ComPortLine l; l.framing_or_break = true; return l; }},
        {"break", {106, "\x10"}, [] { ComPortLine l; l.framing_or_break = true; return l; }},
        {"transmitter empty is no error", {106, "\x60"}, [] { return ComPortLine{}; }},
        {"suspend", {108, ""}, [] { ComPortLine l; l.suspended = true; return l; }},
        {"a data size out of range", {102, "\x09"}, [] { return ComPortLine{}; }},
        {"an unknown parity", {103, "\x09"}, [] { return ComPortLine{}; }},
        {"a short speed", {101, "\x25\x80"}, [] { return ComPortLine{}; }},
        {"an unknown command", {140, "\x01"}, [] { return ComPortLine{}; }},
        {"a client's code", {7, "\xb0"}, [] { return ComPortLine{}; }},
    };
    for (const auto& c : cases) {
        ComPortLine line;
        take_notice(c.notice, line);
        ComPortLine want = c.expected();
        // EXPECT lets the loop run on after a mismatch, so c.what is what tells the failing row.
        EXPECT_EQ(line.lines, want.lines) << c.what;
        EXPECT_EQ(line.speed, want.speed) << c.what;
        EXPECT_EQ(line.data_bits, want.data_bits) << c.what;
        EXPECT_EQ(line.parity, want.parity) << c.what;
        EXPECT_EQ(line.overrun, want.overrun) << c.what;
        EXPECT_EQ(line.parity_error, want.parity_error) << c.what;
        EXPECT_EQ(line.framing_or_break, want.framing_or_break) << c.what;
        EXPECT_EQ(line.suspended, want.suspended) << c.what;
    }
}

// Suspension is state kept in the line between notices: 108 sets it and 109 clears it.
TEST(ComPortOption, ResumeEndsASuspension) {
    ComPortLine line;
    take_notice({108, ""}, line);
    take_notice({109, ""}, line);
    EXPECT_FALSE(line.suspended);
}

}  // namespace
