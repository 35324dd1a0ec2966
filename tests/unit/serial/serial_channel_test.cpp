// The serial channel over a simulated port on the test's clock.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/outcome.h"
#include "platform/retry_timer.h"
#include "tests/support/failure_of.h"
#include "tests/support/test_state.h"

using namespace std::string_literals;

namespace {

// The two texts differ in parity, data bits and mode: only cnc_text says asc. Without it the
// channel is binary, where CTRL+Z is data and closing sends no end mark.
constexpr const char* cnc_text = "COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100";
constexpr const char* hardcopy_text = "COM1:9600,n,8,1,rb16384,rs,cs100,cd100,ds100";

// channel and com1 are references into t, so t must stay declared first. Time is that of t.events:
// it starts at 0 and moves on only as the waits and events of a test make it.
class ChannelTest : public ::testing::Test {
protected:
    TestState t;
    SerialChannel& channel = t.state.channel;
    SimulatedPort& com1 = t.ports.port(1);

    // The direction matters at the close: an ASCII channel opened for output then sends a CTRL+Z,
    // which the input default avoids.
    void open(std::string_view text, Direction direction = Direction::input) { channel.open_serial(text, direction); }
};

// --- opening

struct OpenCase {
    const char* text;
    ErrorCode code;
};

// One channel serves every case, so each refusal must leave it closed: otherwise the next case
// would get file_already_open instead of its own code.
TEST_F(ChannelTest, OpenRefusesBadTexts) {
    const OpenCase cases[] = {
        {"", ErrorCode::bad_file_name_or_number},
        {":9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100", ErrorCode::bad_file_name},  // no port chosen
        {"COM3:9600", ErrorCode::bad_file_name},
        {"COM1:14400,n,8,1", ErrorCode::bad_file_name},
        {"COM1:9600,e,8,1", ErrorCode::bad_file_name},
        {"COM1:9600,x", ErrorCode::bad_file_name},
    };
    for (auto [text, code] : cases) {
        EXPECT_EQ(failure_of([&] { open(text); }), code) << text;
        EXPECT_FALSE(channel.is_open()) << text;
        EXPECT_FALSE(com1.is_open()) << text;
    }
}

TEST_F(ChannelTest, OpensTheProgramTextsWithTheirLine) {
    open(cnc_text);
    EXPECT_TRUE(channel.is_open());
    EXPECT_TRUE(com1.is_open());
    EXPECT_TRUE(com1.dtr());
    EXPECT_FALSE(com1.rts());  // "rs"
    EXPECT_EQ(com1.settings().speed, 9600u);
    EXPECT_EQ(com1.settings().receive_buffer, 16384u);
}

// Port 2 is used here to show as well that the number in the text picks the port: port 1 must stay
// closed.
TEST_F(ChannelTest, RtsIsRaisedWithoutRs) {
    open("COM2:1200,n,8,1,ds0");
    EXPECT_TRUE(t.ports.port(2).rts());
    EXPECT_FALSE(com1.is_open());
}

TEST_F(ChannelTest, ASecondOpenOfAnOpenChannelIs55) {
    open(cnc_text);
    // Busy before the text is parsed.
    EXPECT_EQ(failure_of([&] { open("COM1:9600,x"); }), ErrorCode::file_already_open);
    // The refused second open leaves the first one as it was.
    EXPECT_TRUE(channel.is_open());
}

// An opening is checked in three steps: the form of the text, then the port, then whether speed
// and parity can be used. The port's failure therefore hides a bad speed but not a malformed text.
TEST_F(ChannelTest, SpeedAndParityAreCheckedAfterThePortIsFound) {
    com1.fail_open(ErrorCode::device_unavailable);
    EXPECT_EQ(failure_of([&] { open("COM1:14400"); }), ErrorCode::device_unavailable);
    EXPECT_EQ(failure_of([&] { open("COM1:9600,q"); }), ErrorCode::bad_file_name);  // a malformed text comes first
    com1.fail_open(ErrorCode::file_already_open);
    EXPECT_EQ(failure_of([&] { open("COM1:9600,e,8"); }), ErrorCode::file_already_open);
}

TEST_F(ChannelTest, ABusyOrMissingPortLeavesTheChannelClosed) {
    const ErrorCode codes[] = {ErrorCode::device_unavailable, ErrorCode::file_already_open,
                               ErrorCode::permission_denied};
    for (ErrorCode code : codes) {
        com1.fail_open(code);
        EXPECT_EQ(failure_of([&] { open(cnc_text); }), code);
        EXPECT_FALSE(channel.is_open());
    }
    // Takes the failure away: the same channel then opens, so the three failed attempts left
    // nothing behind.
    com1.fail_open(std::nullopt);
    open(cnc_text);
    EXPECT_TRUE(channel.is_open());
}

TEST_F(ChannelTest, OpenWaitsForDsrAndDcdThenTimesOut) {
    // One watched line that is off is enough to hold the opening, though DCD is on.
    com1.set_lines({.cts = true, .dsr = false, .dcd = true});
    EXPECT_EQ(failure_of([&] { open(cnc_text); }), ErrorCode::device_timeout);
    EXPECT_EQ(t.events.now(), 1000);  // 10 x the larger of 100 and 100
    EXPECT_FALSE(channel.is_open());
    EXPECT_FALSE(com1.is_open());
}

TEST_F(ChannelTest, OpenSucceedsWhenTheLinesComeUpInTime) {
    com1.set_lines({.cts = false, .dsr = false, .dcd = false});
    // One millisecond before the limit of 1000. The opening returns when the lines come up and
    // does not wait out its time.
    com1.lines_at(999, {.cts = false, .dsr = true, .dcd = true});
    open(cnc_text);  // CTS is not awaited at open
    EXPECT_TRUE(channel.is_open());
    EXPECT_EQ(t.events.now(), 999);
}

TEST_F(ChannelTest, UnwatchedLinesAreNotAwaited) {
    com1.set_lines({.cts = false, .dsr = false, .dcd = false});
    open("COM1:9600,n,8,1,ds0");  // DCD unwatched by default
    EXPECT_TRUE(channel.is_open());
    // No time has passed: with all three lines off, the opening waited for none of them.
    EXPECT_EQ(t.events.now(), 0);
}

// --- reading

TEST_F(ChannelTest, ReadLineOfTheSerialLine) {
    open(cnc_text);
    // CR alone ends a line, so the LF after the first CR becomes the first byte of the second
    // line.
    com1.send("AB\r\nC\r\x1a");
    EXPECT_EQ(channel.read_line(), "AB");
    EXPECT_EQ(channel.read_line(), "\nC");
    EXPECT_TRUE(channel.at_end());
    // Asking again gives the same answer: the CTRL+Z, once met, is remembered as the end of the
    // data.
    EXPECT_TRUE(channel.at_end());
    EXPECT_EQ(failure_of([&] { channel.read_line(); }), ErrorCode::input_past_end);
}

// What the peer sends, and the lines that successive reads must give.
struct LineCase {
    std::string bytes;
    std::vector<std::string> lines;
};

TEST_F(ChannelTest, ReadLineRules) {
    const LineCase cases[] = {
        {"A\n\rB\r"s, {"A\n\rB"}},      // LF then CR does not end the line
        {"A\nB\r"s, {"A\nB"}},          // an LF stays in the line
        {"A\0B\0\r"s, {"AB"}},          // NUL bytes are dropped
        {"AB\x1a"s, {"AB"}},            // end of data ends the last line
        {"\r\r"s, {"", ""}},            // empty lines
        {"\0\x1a"s, {""}},              // a dropped NUL is still a byte read
        {std::string(40000, 'x') + "\r", {std::string(40000, 'x')}},  // no length limit
    };
    // A fresh state for each case, so that bytes or an end of data left by one case cannot reach
    // the next.
    for (const auto& [bytes, lines] : cases) {
        TestState local;
        local.state.channel.open_serial("COM1:9600,e,7,1,asc,rb65535,rs,cs100,cd100,ds100", Direction::input);
        // The bytes arrive while read_line is already waiting. The long case comes as 30000 bytes
        // and then 10001.
        local.events.at(1, [&] { local.ports.port(1).send(bytes.substr(0, 30000)); });
        // The minimum keeps substr within the string: a start past the end would throw, while a
        // start at the end gives an empty piece for the short cases.
        local.events.at(2, [&] { local.ports.port(1).send(bytes.substr(std::min<std::size_t>(30000, bytes.size()))); });
        for (const std::string& line : lines) EXPECT_EQ(local.state.channel.read_line(), line);
    }
}

TEST_F(ChannelTest, ReadLineInBinaryKeepsCtrlZAndEveryOtherValue) {
    std::string others;
    // NUL, CR and LF are left out because read_line gives them a meaning: NUL is dropped even in
    // binary, CR ends a line, and LF changes what a CR right after it does.
    for (int i = 1; i < 256; ++i)
        if (i != '\r' && i != '\n') others += static_cast<char>(i);
    const LineCase cases[] = {
        {"A\x1a" "B\r"s, {"A\x1a" "B"}},
        {"\x1a\r\x1a\0\r"s, {"\x1a", "\x1a"}},
        {others + "\r" + others + "\n\r" + others + "\r", {others, others + "\n\r" + others}},
    };
    for (const auto& [bytes, lines] : cases) {
        TestState local;
        local.state.channel.open_serial(hardcopy_text, Direction::input);
        local.ports.port(1).send(bytes);
        for (const std::string& line : lines) EXPECT_EQ(local.state.channel.read_line(), line);
        // Nothing is left over: every byte sent went into a line or was dropped as the rules say.
        EXPECT_EQ(local.state.channel.bytes_waiting(), 0u);
    }
}

TEST_F(ChannelTest, AnErrorIsReportedAfterTheBytesThatCameBeforeIt) {
    open(cnc_text);
    com1.send("AB\rCD\r");
    // CD and its CR are already in when this read runs. The fault comes after it and must not
    // overtake them.
    EXPECT_EQ(channel.read_line(), "AB");
    com1.send_faulty('E', Fault::framing);
    com1.send("\r");
    EXPECT_EQ(failure_of([&] { EXPECT_EQ(channel.read_line(), "CD"); }), std::nullopt);
    EXPECT_EQ(failure_of([&] { channel.read_line(); }), ErrorCode::device_io_error);
    // 'E' is 0x45, and with 0x80 added it is 0xc5. The error was cleared by its report, so the
    // line can now be read.
    EXPECT_EQ(channel.read_line(), "\xc5");  // the faulty byte stays, its high bit set
}

TEST_F(ChannelTest, ReadBytesStopsAtCtrlZInAscii) {
    open(cnc_text);
    com1.send("AB\x1a" "CD");
    // Only two bytes stand before the CTRL+Z, so a read of three cannot be met. The bytes after
    // the mark are not given out either.
    EXPECT_EQ(failure_of([&] { channel.read_bytes(3); }), ErrorCode::input_past_end);
    EXPECT_TRUE(channel.at_end());
    EXPECT_EQ(failure_of([&] { channel.read_bytes(1); }), ErrorCode::input_past_end);
}

TEST_F(ChannelTest, ReadBytesInBinaryTakesEveryValue) {
    open(hardcopy_text);
    std::string all;
    // Unlike read_line, read_bytes keeps NUL and gives CR no meaning.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    com1.send(all);
    EXPECT_EQ(channel.read_bytes(256), all);
    // Nothing is left in the buffer, yet a read of no bytes returns at once.
    EXPECT_EQ(channel.read_bytes(0), "");
}

TEST_F(ChannelTest, ReadBytesWaitsForEveryByte) {
    open(hardcopy_text);
    com1.send_at(100, "AB");
    com1.send_at(250, "CD");
    // The two bytes at 100 ms are not enough. The read ends at 250 ms with the third, and D stays
    // for a later read.
    EXPECT_EQ(channel.read_bytes(3), "ABC");
    EXPECT_EQ(t.events.now(), 250);
    EXPECT_EQ(channel.bytes_waiting(), 1u);
}

TEST_F(ChannelTest, AReadThatNeverGetsAByteEndsOnF1) {
    open(hardcopy_text);
    t.keyboard.enable_function_keys();
    t.events.press_at(5000, {keys::f1});
    // The line time-outs of 100 ms do not apply to a read that waits for data: it is still waiting
    // at 5000 ms, when the key ends it with an exception.
    EXPECT_THROW(channel.read_bytes(1), Abandon);
    EXPECT_EQ(t.events.now(), 5000);
}

TEST_F(ChannelTest, F2PendingWhileDataIsThereDoesNotStopTheRead) {
    open(hardcopy_text);
    t.keyboard.enable_function_keys();
    t.keyboard.press(keys::f2);
    com1.send("X");
    // The key is looked at only when a read has to wait. This one finds its byte and leaves the
    // key pending for the next.
    EXPECT_EQ(channel.read_bytes(1), "X");
    EXPECT_THROW(channel.read_bytes(1), ShowHelp);
}

TEST_F(ChannelTest, AtEndInAsciiKeepsTheByteItRead) {
    open(cnc_text);
    com1.send("Q\r");
    // In ASCII the end can be told only by reading a byte and seeing whether it is CTRL+Z. Any
    // other byte has to be kept for the next read.
    EXPECT_FALSE(channel.at_end());
    EXPECT_EQ(channel.bytes_waiting(), 2u);  // the kept byte counts
    EXPECT_EQ(channel.read_line(), "Q");
    EXPECT_EQ(channel.bytes_waiting(), 0u);
}

TEST_F(ChannelTest, AtEndInBinaryIsAnEmptyBufferAndNeverWaits) {
    open(hardcopy_text);
    // In binary the end only means that nothing is there now: it becomes false again as soon as a
    // byte arrives.
    EXPECT_TRUE(channel.at_end());
    com1.send("\x1a");
    EXPECT_FALSE(channel.at_end());
    EXPECT_EQ(channel.read_bytes(1), "\x1a");
    EXPECT_TRUE(channel.at_end());
    EXPECT_EQ(t.events.now(), 0);
}

TEST_F(ChannelTest, LineErrorComesBeforeOverflowAndBothClear) {
    open("COM1:9600,n,8,1,rb4,rs,cs100,cd100,ds100");
    com1.send("abcdef");  // two bytes dropped on a 4-byte ring
    com1.send_faulty('g', Fault::framing);
    // Overflow and line error are both pending here. The line error is the one raised, and this
    // single report clears the two, so the next read gets its bytes.
    EXPECT_EQ(failure_of([&] { channel.read_bytes(1); }), ErrorCode::device_io_error);
    EXPECT_EQ(channel.read_bytes(4), "abcd");  // the bytes stay
    EXPECT_TRUE(channel.at_end());
}

TEST_F(ChannelTest, OverflowIsReportedOnceAtTheNextRead) {
    open("COM1:9600,n,8,1,rb4,rs,cs100,cd100,ds100");
    com1.send("abcdef");
    // Counting the waiting bytes neither raises the overflow nor clears it. Only the read does.
    EXPECT_EQ(channel.bytes_waiting(), 4u);
    EXPECT_EQ(failure_of([&] { channel.read_bytes(1); }), ErrorCode::buffer_overflow);
    EXPECT_EQ(channel.read_bytes(4), "abcd");
}

// code is what the first read raises, with nullopt for no report. stored is the byte that the
// buffer holds in either case.
struct FaultCase {
    const char* text;
    Fault fault;
    std::optional<ErrorCode> code;
    char stored;
};

TEST_F(ChannelTest, ReceiverErrors) {
    // A reported fault marks its byte with the high bit: 'a' is 0x61 and is stored as 0xe1. A
    // break is stored as 0x80 whatever byte was passed with it.
    const FaultCase cases[] = {
        {"COM1:9600,e,7,1,rs", Fault::framing, ErrorCode::device_io_error, static_cast<char>('a' | 0x80)},
        {"COM1:9600,e,7,1,rs", Fault::brk, ErrorCode::device_io_error, static_cast<char>(0x80)},
        {"COM1:9600,e,7,1,rs", Fault::parity, std::nullopt, 'a'},       // ignored without "pe"
        {"COM1:9600,e,7,1,rs,pe", Fault::parity, ErrorCode::device_io_error, static_cast<char>('a' | 0x80)},
        {"COM1:9600,n,8,1,rs,pe", Fault::parity, std::nullopt, 'a'},    // no parity bit
    };
    for (auto [text, fault, code, stored] : cases) {
        TestState local;
        local.state.channel.open_serial(text, Direction::input);
        local.ports.port(1).send_faulty('a', fault);
        EXPECT_EQ(failure_of([&] { local.state.channel.bytes_waiting(); }), std::nullopt);
        // When a code is expected, the read throws before the inner comparison runs. The byte is
        // then still in the buffer and is checked below.
        EXPECT_EQ(failure_of([&] { EXPECT_EQ(local.state.channel.read_bytes(1), std::string(1, stored)); }), code)
            << text;
        if (code) {
            EXPECT_EQ(local.state.channel.read_bytes(1), std::string(1, stored)) << text;
        }
    }
}

TEST_F(ChannelTest, AHangUpEndsAWaitingReadWithALineError) {
    open(hardcopy_text);
    com1.hang_up_at(300);
    EXPECT_EQ(failure_of([&] { channel.read_bytes(1); }), ErrorCode::device_io_error);
    // A framing error is gone once reported, but a hang-up is raised again at every read.
    EXPECT_EQ(failure_of([&] { channel.read_bytes(1); }), ErrorCode::device_io_error);  // and stays so
}

// --- writing

struct WriteCase {
    // text only names the case in a failure message. The string that opens the port is settings.
    const char* text;
    std::string settings;
    std::string written;
    std::string sent;
};

TEST_F(ChannelTest, TextRules) {
    const std::string ascii = "COM1:9600,n,8,1,asc,rs";
    const std::string binary = "COM1:9600,n,8,1,rs";
    // In ASCII a TAB becomes blanks up to the next multiple of 8. At column 3 that is 5 blanks, at
    // column 8 a full 8. After 83 characters it is 5 again, up to column 88. After "ab", a control
    // character, "cd", a BS and "ef" the column is 5, so 3 blanks follow. Then g stands at 8 and
    // the next TAB gives 7.
    const WriteCase cases[] = {
        {"write_line X", ascii, "X\r", "X\r"},
        {"LF after CR dropped", ascii, "A\r\nB", "A\rB"},
        {"other LF sent", ascii, "A\nB", "A\nB"},
        {"TAB at column 3", ascii, "abc\t|", "abc     |"},
        {"TAB at column 8 gives 8", ascii, "12345678\t|", "12345678        |"},
        {"TAB after BS", ascii, "ab\b\t|", "ab\b       |"},
        {"BS never below 0", ascii, "\b\b\t|", "\b\b        |"},
        {"control chars keep the column", ascii, "a\x01\t|", "a\x01       |"},
        {"CR resets the column", ascii, "abc\rx\t|", "abc\rx       |"},
        {"lf in ascii", ascii + ",lf", "A\rB", "A\r\nB"},
        {"lf and LF after CR", ascii + ",lf", "A\r\nB", "A\r\nB"},
        {"binary keeps TAB and LF", binary, "a\t\r\n", "a\t\r\n"},
        {"lf in default binary", binary + ",lf", "A\rB", "A\r\nB"},
        {"explicit bin ignores lf", binary + ",bin,lf", "A\rB", "A\rB"},
        {"high bytes and DEL count a column", ascii, "\xe9\x7f\xff\t|", "\xe9\x7f\xff     |"},
        {"runs between controls keep counting", ascii, "ab\x01" "cd\bef\tg\t|", "ab\x01" "cd\bef   g       |"},
        {"a long run then TAB", ascii, std::string(83, 'x') + "\t|", std::string(83, 'x') + "     |"},
        {"LF after CR after a run", ascii, "abc\r\nde\n", "abc\rde\n"},
    };
    for (const auto& [name, settings, written, sent] : cases) {
        TestState local;
        // The channel is opened for input and still written to: the direction does not forbid a
        // write.
        local.state.channel.open_serial(settings, Direction::input);
        local.state.channel.write_text(written);
        EXPECT_EQ(local.ports.port(1).transmitted(), sent) << name;
    }
}

TEST_F(ChannelTest, WriteLineEndsWithCrAlone) {
    open(cnc_text, Direction::output);
    channel.write_line("X");
    channel.write_text("\nY");  // the LF right after that CR is not sent
    EXPECT_EQ(com1.transmitted(), "X\rY");
}

TEST_F(ChannelTest, TheColumnAndTheLastCrCarryOverFromWriteToWrite) {
    open("COM1:9600,n,8,1,asc,rs", Direction::output);
    channel.write_text("abc");
    channel.write_text("\t|");
    channel.write_line("de");
    channel.write_text("\nfg\t|");
    channel.write_line("\t");
    // The column runs on: "abc" leaves 3, so the TAB gives 5 blanks. The CR of write_line resets
    // it, and the LF after that CR is dropped. "fg" leaves 2, so 6 blanks follow. The bar brings
    // it to 9, and the last TAB gives 7.
    EXPECT_EQ(com1.transmitted(), "abc     |de\rfg      |       \r");
}

TEST_F(ChannelTest, WriteLineWithLfEndsWithCrLf) {
    // lf adds an LF after the CR unless bin is written out. A text with neither asc nor bin is
    // binary as to its TAB but still obeys lf.
    const std::pair<const char*, const char*> cases[] = {
        {"COM1:9600,n,8,1,asc,lf,rs", "A       B\r\n"},
        {"COM1:9600,n,8,1,lf,rs", "A\tB\r\n"},
        {"COM1:9600,n,8,1,bin,lf,rs", "A\tB\r"},
    };
    for (auto [text, sent] : cases) {
        TestState local;
        local.state.channel.open_serial(text, Direction::output);
        local.state.channel.write_line("A\tB");
        EXPECT_EQ(local.ports.port(1).transmitted(), sent) << text;
    }
}

TEST_F(ChannelTest, AWriteWaitsForAWatchedLineThenTimesOut) {
    open(cnc_text, Direction::output);
    // The line drops after the opening. A write then waits the plain 100 ms, not the ten times
    // longer wait of an opening.
    com1.set_lines({.cts = true, .dsr = true, .dcd = false});
    EXPECT_EQ(failure_of([&] { channel.write_text("A"); }), ErrorCode::device_timeout);
    EXPECT_EQ(t.events.now(), 100);
    EXPECT_EQ(com1.transmitted(), "");
}

TEST_F(ChannelTest, AWriteGoesOnWhenTheLineComesBackInTime) {
    open(cnc_text, Direction::output);
    com1.set_lines({.cts = true, .dsr = false, .dcd = true});
    // An empty set of lines puts the watched lines back on, here 20 ms before the time-out.
    com1.lines_at(80, {});
    channel.write_text("AB");
    ASSERT_EQ(com1.sent().size(), 2u);
    EXPECT_EQ(com1.sent()[0], (SentByte{80, 'A'}));
}

TEST_F(ChannelTest, CtsIsUnwatchedWithRsAloneAndWatchedWithCs) {
    // CTS is off in every case. cs100 has it watched whether it stands before or after rs, so the
    // order of the two words does not matter.
    const std::pair<const char*, std::optional<ErrorCode>> cases[] = {
        {"COM1:9600,n,8,1,rs,ds0", std::nullopt},
        {"COM1:9600,n,8,1,rs,cs100,ds0", ErrorCode::device_timeout},
        {"COM1:9600,n,8,1,cs100,rs,ds0", ErrorCode::device_timeout},
        {"COM1:9600,n,8,1,ds0", ErrorCode::device_timeout},  // CTS watched by default, 1000 ms
    };
    for (auto [text, code] : cases) {
        TestState local;
        local.ports.port(1).set_lines({.cts = false, .dsr = true, .dcd = true});
        local.state.channel.open_serial(text, Direction::output);
        EXPECT_EQ(failure_of([&] { local.state.channel.write_text("A"); }), code) << text;
    }
}

TEST_F(ChannelTest, TransmitHoldKeepsBytesUntilTheLinesAreBack) {
    // The ring takes 4 bytes and the write has 10, so the write itself must wait for the line
    // before it can hand over the rest.
    open("COM1:9600,n,8,1,rs,cs100,tb4,ds0", Direction::output);
    com1.set_lines({.cts = false});
    com1.lines_at(50, {});
    channel.write_text("0123456789");
    EXPECT_EQ(com1.transmitted(), "0123456789");
    EXPECT_EQ(com1.sent().front().time, 50);
}

// --- a line that is slow, or pauses, or takes nothing for minutes

TEST_F(ChannelTest, ALineThatTakesNothingForMinutesIsWaitedOnNotTimedOut) {
    open("COM1:9600,n,8,1,rs,cs100,tb4,ds100", Direction::output);
    // The lines stay on while the device takes nothing. The 100 ms time-outs count only a watched
    // line that is off, so the write waits the full five minutes.
    com1.stop_transmitter(true);
    t.events.at(5 * 60000, [&] { com1.stop_transmitter(false); });
    EXPECT_EQ(failure_of([&] { channel.write_text("0123456789"); }), std::nullopt);
    EXPECT_EQ(com1.transmitted(), "0123456789");
    EXPECT_EQ(com1.sent().front().time, 5 * 60000);
}

TEST_F(ChannelTest, APacedLineThatSignalsNoRoomTakesAWholeFileAtItsRate) {
    // The other side reads at 960 bytes/s and stops for three minutes in the
    // middle; the device never says it has room.
    open(cnc_text, Direction::output);
    com1.pace_line(960);
    com1.pause_reading(10000, 190000);
    std::string file;
    for (int line = 0; file.size() < 40000; ++line) file += "N" + std::to_string(line) + " G01 X12.5 Y-3\r";
    EXPECT_EQ(failure_of([&] { channel.write_text(file); }), std::nullopt);
    EXPECT_EQ(failure_of([&] { channel.close_channel(); }), std::nullopt);
    // The close sends everything still queued and then the CTRL+Z, which is why the line time is
    // reckoned with one byte more than the file.
    EXPECT_EQ(com1.transmitted(), file + "\x1a");
    // 40 KB at 960 bytes/s and the pause: the line was kept busy all along.
    const Millis line_time = static_cast<Millis>(file.size() + 1) * 1000 / 960 + 180000;
    // About 42 s for the bytes and 180 s for the pause. Ending sooner would mean bytes sent faster
    // than the line; the upper bound allows less than one second lost in all.
    EXPECT_GE(com1.sent().back().time, line_time);
    EXPECT_LT(com1.sent().back().time, line_time + 1000);
    // The transmitter woke on its own only while bytes were waiting: at most
    // every 20 ms of the line time, nothing once the ring was empty.
    const int wakeups = com1.transmitter_wakeups();
    EXPECT_LE(wakeups, line_time / RetryTimer::longest_ms + 20);
    // An event that does nothing, a minute later, makes the clock move on. A transmitter still
    // waking by itself in that time would raise the count.
    t.events.at(t.events.now() + 60000, [] {});
    t.events.wait_until(forever);
    EXPECT_EQ(com1.transmitter_wakeups(), wakeups);
}

TEST_F(ChannelTest, F1EndsAWriteThatTheLineDoesNotTakeAndACutWriteGetsNoEndMark) {
    open(cnc_text, Direction::output);
    t.keyboard.enable_function_keys();
    com1.stop_transmitter(true);
    t.events.press_at(90000, {keys::f1});
    // 9000 bytes with a stopped transmitter do not all fit, so the write is still waiting when the
    // key comes.
    EXPECT_THROW(channel.write_text(std::string(9000, 'x')), Abandon);
    EXPECT_EQ(t.events.now(), 90000);
    // The rest of the write cannot go within the close's moment: it stays
    // cut, and no CTRL+Z tells the other side that its file is whole.
    channel.close_channel(true);
    // A quiet close waits at most 1000 ms for the queue, from 90000 to 91000 here.
    EXPECT_EQ(t.events.now(), 91000);
    EXPECT_EQ(com1.transmitted(), "");
    EXPECT_FALSE(com1.is_open());
}

// The times are on the test's clock. A back_at of forever means that the line stays off.
struct LineOffCase {
    const char* what;
    Millis off_at;  // while the write waits for the ring to empty
    Millis back_at;
    std::optional<ErrorCode> code;
};

TEST_F(ChannelTest, AWatchedLineOffPastItsTimeOutIsStill24CountedFromWhenItWentOff) {
    const LineOffCase cases[] = {
        {"off 150 ms, a minute into the wait", 60000, 60150, ErrorCode::device_timeout},
        {"off 99 ms", 60000, 60099, std::nullopt},
        {"off for good", 60000, forever, ErrorCode::device_timeout},
    };
    for (const LineOffCase& c : cases) {
        TestState local;
        SimulatedPort& port = local.ports.port(1);
        // With a ring of 4 bytes and a stopped transmitter the write is held until 120000 ms, so
        // each change of the line falls within its wait.
        local.state.channel.open_serial("COM1:9600,n,8,1,rs,cs100,tb4,ds100", Direction::output);
        port.stop_transmitter(true);
        local.events.at(c.off_at, [&] { port.set_lines({.cts = false}); });
        if (c.back_at != forever) local.events.at(c.back_at, [&] { port.set_lines({}); });
        local.events.at(120000, [&] { port.stop_transmitter(false); });
        EXPECT_EQ(failure_of([&] { local.state.channel.write_text("0123456789"); }), c.code) << c.what;
        if (c.code) {
            // The time-out runs from the moment the line went off and not from the start of the
            // write: 60000 + 100 gives 60100. Off for 99 ms stays just below it, and that write
            // goes through.
            EXPECT_EQ(local.events.now(), c.off_at + 100) << c.what;
        }
    }
}

TEST_F(ChannelTest, TheLinesAreWatchedOnlyWhileAWaitDependsOnThem) {
    bool watched_at_open = false;
    bool watched_while_held = false;
    com1.set_lines({.cts = true, .dsr = false, .dcd = true});
    // The flags are taken by events, which run while the opening or the write is waiting. After
    // the call returns it would be too late to see the watch.
    t.events.at(50, [&] { watched_at_open = com1.lines_watched(); });
    com1.lines_at(100, {});
    open(cnc_text, Direction::output);
    EXPECT_TRUE(watched_at_open);
    EXPECT_FALSE(com1.lines_watched());  // an open port that waits on nothing
    com1.set_lines({.cts = false, .dsr = true, .dcd = true});
    t.events.at(150, [&] { watched_while_held = com1.lines_watched(); });
    com1.lines_at(180, {});
    channel.write_text("A");
    EXPECT_TRUE(watched_while_held);
    EXPECT_FALSE(com1.lines_watched());
}

// --- closing

TEST_F(ChannelTest, ClosingSendsCtrlZOnlyOnAnAsciiOutputChannel) {
    const std::tuple<const char*, Direction, std::string> cases[] = {
        {cnc_text, Direction::output, "\x1a"},
        {cnc_text, Direction::input, ""},
        {hardcopy_text, Direction::output, ""},
    };
    for (const auto& [text, direction, sent] : cases) {
        TestState local;
        local.state.channel.open_serial(text, direction);
        local.state.channel.close_channel();
        EXPECT_EQ(local.ports.port(1).transmitted(), sent) << text;
        EXPECT_FALSE(local.ports.port(1).is_open());
        EXPECT_FALSE(local.ports.port(1).dtr());
        EXPECT_FALSE(local.state.channel.is_open());
        // The reopening is not wrapped in failure_of: a port still held would make it throw and
        // fail the test.
        local.state.channel.open_serial(text, direction);  // free again at once
    }
}

TEST_F(ChannelTest, ACtrlZThatCannotGoOutIs24AfterThePortIsGivenBack) {
    open(cnc_text, Direction::output);
    com1.set_lines({.cts = false, .dsr = true, .dcd = true});
    // The error is raised only after the port has been released, so the caller has nothing left to
    // close.
    EXPECT_EQ(failure_of([&] { channel.close_channel(); }), ErrorCode::device_timeout);
    EXPECT_FALSE(channel.is_open());
    EXPECT_FALSE(com1.is_open());
}

TEST_F(ChannelTest, AQuietCloseNeverRaises) {
    open(cnc_text, Direction::output);
    com1.set_lines({.cts = false, .dsr = true, .dcd = true});
    EXPECT_EQ(failure_of([&] { channel.close_channel(true); }), std::nullopt);
    EXPECT_FALSE(com1.is_open());
    // CTS is still off from above. An opening does not wait for it, so this one succeeds.
    open(cnc_text, Direction::output);
    com1.hang_up();
    EXPECT_EQ(failure_of([&] { channel.close_channel(true); }), std::nullopt);
    EXPECT_FALSE(channel.is_open());
}

// meanwhile is done to the port while the close waits, and code is what the close must then raise.
struct CloseCase {
    const char* what;
    std::function<void(SimulatedPort&)> meanwhile;
    ErrorCode code;
};

TEST_F(ChannelTest, ACloseThatCannotHandEverythingOverSaysSo) {
    const CloseCase cases[] = {
        {"a watched line stays off", [](SimulatedPort& port) { port.set_lines({.cts = false}); }, ErrorCode::device_timeout},
        {"the device goes away", [](SimulatedPort& port) { port.hang_up(); }, ErrorCode::device_io_error},
    };
    for (const CloseCase& c : cases) {
        TestState local;
        SimulatedPort& port = local.ports.port(1);
        // The mode is binary, so no CTRL+Z is involved: the errors are about the three written
        // bytes that could not go out.
        local.state.channel.open_serial("COM1:9600,n,8,1,rs,cs100,ds0", Direction::output);
        port.stop_transmitter(true);
        local.state.channel.write_text("abc");  // in the ring, not yet on the line
        // The close sets itself no limit while the lines are on: it is still waiting at 30000 ms
        // when the change comes.
        local.events.at(30000, [&] { c.meanwhile(port); });
        EXPECT_EQ(failure_of([&] { local.state.channel.close_channel(); }), c.code) << c.what;
        EXPECT_EQ(port.transmitted(), "") << c.what;
        EXPECT_FALSE(port.is_open()) << c.what;
        EXPECT_FALSE(local.state.channel.is_open()) << c.what;
    }
}

TEST_F(ChannelTest, F1DuringACloseGivesUpWithWhatWasSent) {
    open(cnc_text, Direction::output);
    t.keyboard.enable_function_keys();
    channel.write_line("N10");
    com1.stop_transmitter(true);
    channel.write_line("N20");
    t.events.press_at(45000, {keys::f1});
    // The key ends the wait of the close with an exception. Closing again is allowed and finishes
    // the work.
    EXPECT_THROW(channel.close_channel(), Abandon);
    // What F1 leads to: everything closed quietly, the rest given a moment.
    channel.close_channel(true);
    EXPECT_EQ(t.events.now(), 46000);
    // N10 had gone before the transmitter stopped. N20 is lost, and since the output is cut no
    // CTRL+Z follows.
    EXPECT_EQ(com1.transmitted(), "N10\r");
    EXPECT_FALSE(com1.is_open());
}

TEST_F(ChannelTest, AQuietCloseGivesTheQueueAMomentAndEndsTheFileWhenItCan) {
    open(cnc_text, Direction::output);
    com1.stop_transmitter(true);
    channel.write_line("N10");
    // Within the 1000 ms that a quiet close allows, so the line and its end mark both go out.
    t.events.at(400, [&] { com1.stop_transmitter(false); });
    channel.close_channel(true);
    EXPECT_EQ(com1.transmitted(), "N10\r\x1a");
}

TEST_F(ChannelTest, TheDrainWaitsForTheLastBytes) {
    open("COM1:9600,n,8,1,rs,cs100,ds0", Direction::output);
    com1.stop_transmitter(true);
    channel.write_text("abc");
    t.events.at(70, [&] { com1.stop_transmitter(false); });
    channel.close_channel();
    EXPECT_EQ(com1.transmitted(), "abc");
    EXPECT_EQ(com1.sent().back().time, 70);
    // The last byte is handed over at 70 ms, and the close goes on a little longer before it gives
    // the port back.
    EXPECT_GT(t.events.now(), 70);  // a moment for the last byte to leave the line
}

TEST_F(ChannelTest, ClosingAChannelThatSentNothingDoesNotWait) {
    // At 75 baud one character takes more than 100 ms, so any wait for a last byte would show on
    // the clock.
    open("COM1:75,n,8,1,rs,ds0", Direction::output);
    channel.close_channel();
    EXPECT_EQ(t.events.now(), 0);
}

// --- handing the port to a command

TEST_F(ChannelTest, SuspendReleasesThePortAndResumeTakesItBack) {
    open(cnc_text, Direction::output);
    com1.send("lost");
    channel.suspend_ports();
    EXPECT_FALSE(com1.is_open());
    EXPECT_TRUE(com1.is_suspended());
    // DTR stays up through the suspension, so the other side does not see the port go away.
    EXPECT_TRUE(com1.dtr());
    EXPECT_FALSE(com1.rts());
    channel.resume_ports();
    EXPECT_TRUE(com1.is_open());
    // The opening counts as one start and the resume as the second.
    EXPECT_EQ(com1.starts(), 2);
    EXPECT_EQ(channel.bytes_waiting(), 0u);  // unread bytes were lost
    channel.write_line("OK");
    EXPECT_EQ(com1.transmitted(), "OK\r");
}

TEST_F(ChannelTest, AFailedResumeIsALineErrorAtTheNextUse) {
    open(cnc_text, Direction::output);
    channel.suspend_ports();
    com1.fail_resume(true);
    // resume_ports itself does not raise. The failure is kept and shows at every later write or
    // read, not just at the first.
    EXPECT_EQ(failure_of([&] { channel.resume_ports(); }), std::nullopt);
    EXPECT_EQ(failure_of([&] { channel.write_line("X"); }), ErrorCode::device_io_error);
    EXPECT_EQ(failure_of([&] { channel.read_line(); }), ErrorCode::device_io_error);
    // Nothing can be sent on the lost port, not even the CTRL+Z of an ASCII output, yet this close
    // raises nothing and frees the channel.
    EXPECT_EQ(failure_of([&] { channel.close_channel(); }), std::nullopt);
    EXPECT_FALSE(channel.is_open());
}

TEST_F(ChannelTest, AClosedChannelIsABadFileNumber) {
    EXPECT_EQ(failure_of([&] { channel.read_line(); }), ErrorCode::bad_file_name_or_number);
    EXPECT_EQ(failure_of([&] { channel.write_text("x"); }), ErrorCode::bad_file_name_or_number);
    // Closing a channel that is not open does nothing, so cleanup code can call it without asking
    // first.
    EXPECT_EQ(failure_of([&] { channel.close_channel(); }), std::nullopt);
}

}  // namespace
