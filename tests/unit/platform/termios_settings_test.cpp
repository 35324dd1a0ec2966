// The termios a serial line is programmed with. A pseudo-terminal keeps only
// the speed and the stop bits, so the rest is checked here.
#include <gtest/gtest.h>

#include "platform/termios_settings.h"
#include "serial/settings_text.h"

namespace {

// Programs a line from its settings text, starting from a base with the flags of an ordinary
// terminal session. The checks for cleared flags would prove nothing on a zeroed base.
termios for_text(const char* text) {
    termios base{};
    base.c_iflag = ICRNL | IXON | ISTRIP | IGNPAR;
    base.c_oflag = OPOST | ONLCR;
    base.c_lflag = ICANON | ECHO | ISIG;
    // The base starts at eight bits, so the old size must be cleared first: CS7 merged into CS8
    // would still read as CS8.
    base.c_cflag = HUPCL | CRTSCTS | CS8;
    return termios_for(parse_settings(text), base);
}

struct FrameCase {
    const char* text;
    tcflag_t size;
    tcflag_t parity;  // PARENB, PARODD, CMSPAR
    bool two_stop_bits;
};

// Mark and space parity add CMSPAR to PARENB, and PARODD then picks mark. A text without stop bits
// gets one at 9600 but the long stop at 110.
TEST(TermiosSettings, DataBitsParityAndStopBits) {
    const FrameCase cases[] = {
        {"COM1:9600,n,8,1", CS8, 0, false},
        {"COM1:9600,e,7,1", CS7, PARENB, false},
        {"COM1:9600,o,7,2", CS7, PARENB | PARODD, true},
        {"COM1:9600,m,6", CS6, PARENB | PARODD | CMSPAR, false},
        {"COM1:9600,s,5", CS5, PARENB | CMSPAR, false},
        {"COM1:110,e,5", CS5, PARENB, true},  // 1.5 stop bits: the UART's long stop with 5 bits
    };
    for (auto [text, size, parity, two_stop_bits] : cases) {
        termios t = for_text(text);
        EXPECT_EQ(t.c_cflag & CSIZE, size) << text;
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), parity) << text;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, two_stop_bits) << text;
    }
}

TEST(TermiosSettings, RawLineWithMarkedErrorsAndNoFlowControl) {
    termios t = for_text("COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100");
    // INPCK turns parity checking on and PARMRK marks a bad byte in the input instead of dropping
    // it.
    EXPECT_EQ(t.c_iflag & (INPCK | PARMRK), tcflag_t{INPCK | PARMRK});
    // ISTRIP would cut the eighth bit, ICRNL would change carriage returns, and IXON or IXOFF
    // would take two byte values for flow control.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ISTRIP | IGNPAR | IGNBRK | BRKINT | ICRNL), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_cflag & (HUPCL | CRTSCTS), 0u);  // DTR stays up when a command takes the port
    // CREAD turns the receiver on; CLOCAL makes the driver ignore the modem's carrier line.
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t{CREAD | CLOCAL});
    EXPECT_EQ(t.c_cc[VMIN], 1);
}

TEST(TermiosSettings, ALineWithoutReceiverIsRawWithoutMarks) {
    LineSettings settings = parse_settings("COM1:9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100");
    termios base{};
    // INPCK and PARMRK are set beforehand, so the test shows that they are cleared and not merely
    // left alone.
    base.c_iflag = ICRNL | IXON | ISTRIP | IGNPAR | INPCK | PARMRK;  // left by an earlier program
    base.c_cflag = HUPCL | CRTSCTS | CS8;
    termios t = termios_for(settings, base, ErrorMarks::none);
    EXPECT_EQ(t.c_iflag & (INPCK | PARMRK | IXON | IXOFF | IXANY | ISTRIP | IGNPAR | ICRNL), 0u);
    EXPECT_EQ(t.c_cflag & (HUPCL | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL | CSIZE), tcflag_t{CREAD | CLOCAL | CS8});
    EXPECT_EQ(cfgetospeed(&t), B9600);
    // The same settings on a line with a receiver keep its errors marked.
    EXPECT_EQ(termios_for(settings, base, ErrorMarks::marked).c_iflag & (INPCK | PARMRK), tcflag_t{INPCK | PARMRK});
}

TEST(TermiosSettings, TheElevenSpeeds) {
    const std::pair<unsigned, speed_t> cases[] = {{75, B75},     {110, B110},   {150, B150},   {300, B300},
                                                  {600, B600},   {1200, B1200}, {1800, B1800}, {2400, B2400},
                                                  {4800, B4800}, {9600, B9600}, {19200, B19200}};
    for (auto [speed, code] : cases) {
        EXPECT_EQ(baud_for(speed), code);
        LineSettings settings;
        settings.speed = speed;
        // The base is zeroed, so the speed read back can only come from the settings. Input and
        // output must both get it.
        termios t = termios_for(settings, termios{});
        EXPECT_EQ(cfgetospeed(&t), code);
        EXPECT_EQ(cfgetispeed(&t), code);
    }
    // A speed outside the table gives no value rather than the nearest speed.
    EXPECT_EQ(baud_for(14400), std::nullopt);
}

}  // namespace
