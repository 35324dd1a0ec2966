// The channel over a real pseudo-terminal pair that the test creates: the slave
// is NAVETTE_COM1, the test plays the peer on the master side.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/file.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/error_code.h"
#include "platform/posix_serial_ports.h"
#include "serial/serial_channel.h"
#include "tests/support/condition_events.h"
#include "tests/support/failure_of.h"
#include "tests/support/pty_peer.h"

namespace {

// Every wait of a test ends within this.
constexpr Millis test_limit = 10000;

// The line as another program sees it.
termios line_of(const std::string& path) {
    termios t{};
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    tcgetattr(fd, &t);
    ::close(fd);
    return t;
}

class TtyTest : public ::testing::Test {
protected:
    PtyPeer pty;
    Keyboard keyboard;
    ConditionEvents events{test_limit};
    PosixSerialPorts ports{events, keyboard};
    SerialChannel channel{ports, events, keyboard};

    void SetUp() override {
        ASSERT_FALSE(pty.path().empty());
        setenv("NAVETTE_COM1", pty.path().c_str(), 1);
    }
    void TearDown() override { unsetenv("NAVETTE_COM1"); }
};

TEST_F(TtyTest, ThePortIsTheEnvironmentsDeviceOrTheFirstSerialLine) {
    // Only the names are compared: no device is opened here.
    const std::string second_line_by_default = "/dev/ttyS1";
    EXPECT_EQ(com_device_path(1), pty.path());
    unsetenv("NAVETTE_COM2");
    EXPECT_EQ(com_device_path(2), second_line_by_default);
    setenv("NAVETTE_COM2", "", 1);
    EXPECT_EQ(com_device_path(2), second_line_by_default);
    unsetenv("NAVETTE_COM2");
}

struct LineCase {
    const char* text;
    speed_t speed;
    bool two_stop_bits;
};

TEST_F(TtyTest, SpeedAndStopBitsTakeEffect) {
    const LineCase cases[] = {
        {"COM1:9600,n,8,1,rs,ds0", B9600, false},
        {"COM1:1200,n,8,2,rs,ds0", B1200, true},
        {"COM1:75,n,8,,rs,ds0", B75, true},  // 2 stop bits by default at 110 and below
        {"COM1:,n,8,,rs,ds0", B300, false},  // empty speed: 300
        {"COM1:19200,e,7,1,asc,rb16384,rs,cs100,cd100,ds100", B19200, false},
    };
    for (auto [text, speed, two_stop_bits] : cases) {
        channel.open_serial(text, Direction::input);
        termios line = line_of(pty.path());
        EXPECT_EQ(cfgetospeed(&line), speed) << text;
        EXPECT_EQ((line.c_cflag & CSTOPB) != 0, two_stop_bits) << text;
        EXPECT_EQ(line.c_cflag & HUPCL, 0u) << text;
        EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u) << text;
        channel.close_channel();
    }
}

TEST_F(TtyTest, BytesGoBothWays) {
    channel.open_serial("COM1:9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100", Direction::input);
    pty.send("N10 G00\rN20\r\x1a");
    EXPECT_EQ(channel.read_line(), "N10 G00");
    EXPECT_EQ(channel.read_line(), "N20");
    EXPECT_TRUE(channel.at_end());
    channel.write_line("OK\tX");
    EXPECT_EQ(pty.receive(10), "OK      X\r");
}

TEST_F(TtyTest, EveryByteValueArrivesOnceIncluding0xFF) {
    channel.open_serial("COM1:9600,n,8,1,rb64,rs,cs100,cd100,ds100", Direction::input);
    std::string all;
    for (int round = 0; round < 1200; ++round)
        for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    all += "\xff\xff\xff";
    // Far more than the ring of a pseudo-terminal (64 KB whatever "rb" says)
    // and its driver hold: the ring fills, the rest waits in the driver and
    // the peer's writes wait until the program reads.
    std::thread peer([&] { pty.send(all); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(channel.read_bytes(all.size()), all);
    peer.join();
    EXPECT_EQ(failure_of([&] { channel.at_end(); }), std::nullopt);  // no overflow was reported
}

TEST_F(TtyTest, APseudoTerminalIsProgrammedWithoutErrorMarks) {
    channel.open_serial("COM1:9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100", Direction::input);
    EXPECT_EQ(line_of(pty.path()).c_iflag & (INPCK | PARMRK), 0u);
}

TEST_F(TtyTest, BytesThatLookLikeErrorMarksAreDataOnAPseudoTerminal) {
    // What a line with marks would take for a framing error, a break and an
    // escaped 0xFF: a pseudo-terminal has no receiver, so they are plain bytes.
    channel.open_serial("COM1:9600,n,8,1,rs,cs100,cd100,ds100", Direction::input);
    const std::string bytes("\xff\x00" "A" "\xff\x00\x00" "\xff\xff" "B\xff", 10);
    pty.send(bytes);
    EXPECT_EQ(failure_of([&] { EXPECT_EQ(channel.read_bytes(bytes.size()), bytes); }), std::nullopt);
    EXPECT_EQ(channel.bytes_waiting(), 0u);
}

TEST_F(TtyTest, AWriteFarLargerThanTheRingArrivesWholeAndInOrder) {
    channel.open_serial("COM1:19200,n,8,1,bin,tb512,rs,cs100,cd100,ds100", Direction::output);
    std::string all;
    for (int i = 0; all.size() < 300000; ++i) all += static_cast<char>(i * 7 + i / 256);
    std::string got;
    std::thread peer([&] { got = pty.receive(all.size() + 3); });
    channel.write_text(all.substr(0, 100000));
    channel.write_line(all.substr(100000));
    channel.write_text("\x1a\xff");
    channel.close_channel();
    peer.join();
    EXPECT_EQ(got.size(), all.size() + 3);
    EXPECT_TRUE(got == all + "\r\x1a\xff");
}

TEST_F(TtyTest, APeerThatStopsReadingForSecondsLosesNothingAndCostsNoError) {
    // A full pseudo-terminal says it has room only once the peer has read
    // nearly all of it; the program waits on it however long it takes.
    channel.open_serial("COM1:9600,n,8,1,bin,rs,cs100,cd100,ds100", Direction::output);
    std::string all;
    for (int i = 0; all.size() < 200000; ++i) all += "N" + std::to_string(i) + " G01 X1.5\r";
    std::string got;
    std::thread peer([&] {
        got = pty.receive(20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        got += pty.receive(all.size() - got.size());
    });
    EXPECT_EQ(failure_of([&] {
        channel.write_text(all);
        channel.close_channel();
    }), std::nullopt);
    peer.join();
    EXPECT_EQ(got.size(), all.size());
    EXPECT_TRUE(got == all);
}

TEST_F(TtyTest, ClosingAnAsciiOutputChannelSendsCtrlZ) {
    channel.open_serial("COM1:9600,n,8,1,asc,rs,cs100,cd100,ds100", Direction::output);
    channel.write_line("END");
    channel.close_channel();
    EXPECT_EQ(pty.receive(5), "END\r\x1a");
}

TEST_F(TtyTest, APortHeldByAnotherProgramIs55) {
    int other = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(failure_of([&] { channel.open_serial("COM1:9600,n,8,1,rs,ds0", Direction::input); }), ErrorCode::file_already_open);
    EXPECT_FALSE(channel.is_open());
    ::close(other);
    channel.open_serial("COM1:9600,n,8,1,rs,ds0", Direction::input);
    SerialChannel second{ports, events, keyboard};
    EXPECT_EQ(failure_of([&] { second.open_serial("COM1:9600,n,8,1,rs,ds0", Direction::input); }), ErrorCode::file_already_open);
}

TEST_F(TtyTest, AMissingOrForeignDeviceIs68) {
    std::filesystem::path file = std::filesystem::temp_directory_path() / "navette-not-a-tty";
    { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
    const std::pair<std::string, ErrorCode> cases[] = {
        {"/nonexistent/navette-port", ErrorCode::device_unavailable},
        {file.string(), ErrorCode::device_unavailable},  // a regular file is no serial line
    };
    for (const auto& [path, code] : cases) {
        setenv("NAVETTE_COM1", path.c_str(), 1);
        EXPECT_EQ(failure_of([&] { channel.open_serial("COM1:9600,n,8,1,rs,ds0", Direction::input); }), code) << path;
    }
    if (geteuid() != 0) {
        std::filesystem::permissions(file, std::filesystem::perms::none);
        setenv("NAVETTE_COM1", file.c_str(), 1);
        EXPECT_EQ(failure_of([&] { channel.open_serial("COM1:9600,n,8,1,rs,ds0", Direction::input); }), ErrorCode::permission_denied);
    }
    std::filesystem::remove(file);
}

TEST_F(TtyTest, AnUnusableSpeedGivesThePortBack) {
    EXPECT_EQ(failure_of([&] { channel.open_serial("COM1:14400,n,8,1,rs,ds0", Direction::input); }), ErrorCode::bad_file_name);
    int other = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

TEST_F(TtyTest, APeerThatHangsUpIsALineErrorNotAHang) {
    channel.open_serial("COM1:9600,n,8,1,rs,cs100,cd100,ds100", Direction::input);
    pty.send("AB");
    EXPECT_EQ(channel.read_bytes(2), "AB");
    pty.close_master();
    EXPECT_EQ(failure_of([&] { channel.read_bytes(1); }), ErrorCode::device_io_error);
    EXPECT_EQ(failure_of([&] { channel.write_text("x"); }), ErrorCode::device_io_error);
    EXPECT_EQ(failure_of([&] { channel.close_channel(true); }), std::nullopt);
    EXPECT_FALSE(channel.is_open());
}

// Everything handed to a command's writer, out on the line.
void write_through(SerialChannel& channel, Events& events, std::string_view bytes) {
    PortWriter writer = channel.writer_for(1);
    while (!bytes.empty()) {
        bytes.remove_prefix(writer.write_some(bytes));
        writer.wait_until(events.now() + 100);
    }
    while (writer.queued() > 0) writer.wait_until(events.now() + 100);
    writer.finish();
}

// Whether another program could take the port now.
bool port_is_free(const std::string& path) {
    int other = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    bool free = flock(other, LOCK_EX | LOCK_NB) == 0;
    ::close(other);
    return free;
}

TEST_F(TtyTest, SuspendHandsThePortOverWithItsLineAndResumeTakesItBack) {
    channel.open_serial("COM1:2400,n,8,2,rs,cs100,cd100,ds100", Direction::output);
    channel.suspend_ports();
    EXPECT_TRUE(port_is_free(pty.path()));
    termios line = line_of(pty.path());
    EXPECT_EQ(cfgetospeed(&line), B2400);  // still programmed
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
    // A command's copy goes through the same device, and hands it over again.
    write_through(channel, events, "COPY\n");
    EXPECT_EQ(pty.receive(5), "COPY\n");
    EXPECT_TRUE(port_is_free(pty.path()));
    channel.resume_ports();
    channel.write_text("BACK");
    EXPECT_EQ(pty.receive(4), "BACK");
    pty.send("IN");
    EXPECT_EQ(channel.read_bytes(2), "IN");
}

TEST_F(TtyTest, ACopyToAPortNoChannelHoldsKeepsItsLineAsFound) {
    int other = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    termios found{};
    tcgetattr(other, &found);
    cfsetospeed(&found, B1200);
    cfsetispeed(&found, B1200);
    found.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(other, TCSANOW, &found);
    ::close(other);
    write_through(channel, events, "N10\nN20\n");
    EXPECT_EQ(pty.receive(8), "N10\nN20\n");
    termios after = line_of(pty.path());
    EXPECT_EQ(cfgetospeed(&after), B1200);
    EXPECT_EQ(after.c_lflag, found.c_lflag);
    EXPECT_EQ(after.c_oflag, found.c_oflag);
    EXPECT_TRUE(port_is_free(pty.path()));
    EXPECT_FALSE(channel.is_open());
}

TEST_F(TtyTest, AParityLineIsTakenBackAfterACommand) {
    // A pseudo-terminal cannot hold 7 bits with parity: taking such a line back
    // changes nothing on it and must not count as a failure.
    channel.open_serial("COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100", Direction::output);
    channel.suspend_ports();
    channel.resume_ports();
    channel.write_line("N1");
    EXPECT_EQ(pty.receive(3), "N1\r");
}

}  // namespace
