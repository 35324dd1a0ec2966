// The network forms of NAVETTE_COM1 on Windows: the same ports as on Linux,
// through Winsock, against a device server on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win_com_ports.h"
#include "serial/serial_channel.h"
#include "tests/support/condition_events.h"
#include "tests/support/failure_of.h"
#include "tests/support/telnet_peer.h"

namespace {

using namespace std::string_literals;
// How long a test waits at most for what it expects.
constexpr Millis test_limit = 20000;

// The members are built in this order because ports and channel take references to those above
// them. They are destroyed in reverse.
class NetworkPortTest : public ::testing::Test {
protected:
    Keyboard keyboard;
    ConditionEvents events{test_limit};
    ComPorts ports{events, keyboard};
    SerialChannel channel{ports, events, keyboard};

    // Runs also after a failed ASSERT, when the channel may still be open and its server gone,
    // hence the quiet close.
    void TearDown() override {
        channel.close_channel(true);
        _putenv_s("NAVETTE_COM1", "");
    }
};

TEST_F(NetworkPortTest, EveryByteValueGoesBothWaysOnBothKindsTable) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Adds sequences that telnet treats specially, 0xff being its escape byte, which makes 261
    // bytes in all. The s suffix keeps the NUL from ending the literal.
    all += "\xff\xff\r\0\n"s;
    for (bool telnet : {true, false}) {
        SCOPED_TRACE(telnet ? "rfc2217://" : "tcp://");
        TelnetPeer server{{.telnet = telnet, .modem_state = 0xb0}};
        _putenv_s("NAVETTE_COM1", server.name().c_str());
        channel.open_serial("COM1:9600,n,8,1,bin,cs0,ds0", Direction::output);
        channel.write_text(all);
        ASSERT_TRUE(server.wait_for_data(all.size()));
        EXPECT_EQ(server.data(), all);
        server.send_data(all);
        EXPECT_EQ(channel.read_bytes(all.size()), all);
        // The channel must be closed before the next round, since opening it twice fails, and
        // before this round's server is destroyed.
        channel.close_channel(true);
    }
}

TEST_F(NetworkPortTest, TheServersLineIsSetFromTheOpening) {
    TelnetPeer server{{.modem_state = 0xb0}};
    _putenv_s("NAVETTE_COM1", server.name().c_str());
    channel.open_serial("COM1:4800,o,7,2,rs,cs0", Direction::output);
    channel.write_text("A");
    // The commands come before the data on the connection, so once this byte is in, the list is
    // complete.
    ASSERT_TRUE(server.wait_for_data(1));
    // The order counts as well as the values. The speed is four bytes, high byte first: 0x12c0 is
    // 4800.
    const std::vector<ComPortNotice> expected = {
        {1, "\x00\x00\x12\xc0"s}, {2, "\x07"}, {3, "\x02"}, {4, "\x02"}, {5, "\x01"}, {5, "\x08"}, {5, "\x0c"},
        {11, "\xbb"}, {10, "\x1e"}, {12, "\x01"}};
    EXPECT_EQ(server.commands(), expected);
}

}  // namespace
