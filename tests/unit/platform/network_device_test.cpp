// Network ports against device servers on 127.0.0.1 that the tests play
// (TelnetPeer): naming, the faults of a connection and of its opening, and the
// channel over rfc2217:// and tcp://. No name is looked up but through a
// resolver of the test's own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <stdlib.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/error_code.h"
#include "platform/network_device.h"
#include "platform/outcome.h"
#include "platform/posix_serial_ports.h"
#include "serial/serial_channel.h"
#include "tests/support/condition_events.h"
#include "tests/support/failure_of.h"
#include "tests/support/telnet_peer.h"

namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

constexpr Millis test_limit = 20000;

struct AddressCase {
    const char* name;
    // Empty for a name that is no network name at all; a malformed network name still gives an
    // address, with port 0.
    std::optional<NetworkAddress> expected;
};

TEST(NetworkAddress, NamesTable) {
    const AddressCase cases[] = {
        {"/dev/ttyUSB0", std::nullopt},
        {"COM1", std::nullopt},
        {"rfc2217://serveur-atelier:2217", NetworkAddress{NetworkKind::rfc2217, "serveur-atelier", 2217}},
        {"tcp://192.168.1.20:4001", NetworkAddress{NetworkKind::raw_tcp, "192.168.1.20", 4001}},
        {"rfc2217://[fe80::1]:7000", NetworkAddress{NetworkKind::rfc2217, "fe80::1", 7000}},
        {"tcp://[::1]:65535", NetworkAddress{NetworkKind::raw_tcp, "::1", 65535}},
        {"tcp://host", NetworkAddress{NetworkKind::raw_tcp, "", 0}},
        {"tcp://host:", NetworkAddress{NetworkKind::raw_tcp, "host", 0}},
        {"tcp://host:65536", NetworkAddress{NetworkKind::raw_tcp, "host", 0}},
        {"tcp://host:0", NetworkAddress{NetworkKind::raw_tcp, "host", 0}},
        {"tcp://host:80x", NetworkAddress{NetworkKind::raw_tcp, "host", 0}},
        {"tcp://:4001", NetworkAddress{NetworkKind::raw_tcp, "", 0}},
        {"tcp://::1:4001", NetworkAddress{NetworkKind::raw_tcp, "", 0}},
        {"rfc2217://[::1:4001", NetworkAddress{NetworkKind::rfc2217, "", 0}},
        {"rfc2217://[::1]4001", NetworkAddress{NetworkKind::rfc2217, "", 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(network_address(c.name), c.expected) << c.name;
}

TEST(NetworkAddress, ResolverStatusesTable) {
    // EMFILE is passed with every status, but it decides the result for EAI_SYSTEM alone, the
    // status that refers the caller to errno. The other rows show that it is ignored there.
    const std::pair<int, ErrorCode> cases[] = {{EAI_NONAME, ErrorCode::device_unavailable},
                                               {EAI_AGAIN, ErrorCode::device_unavailable},
                                               {EAI_FAIL, ErrorCode::device_unavailable},
                                               {EAI_MEMORY, ErrorCode::out_of_memory},
                                               {EAI_SYSTEM, ErrorCode::too_many_files}};
    for (auto [status, code] : cases) EXPECT_EQ(resolver_failure(status, EMFILE), code) << status;
}

// A resolver that knows one name, as 127.0.0.1 on a port; any other is unknown.
class TestResolver : public HostResolver {
public:
    TestResolver(std::string name, unsigned port) : name_(std::move(name)), port_(port) {}
    std::vector<Endpoint> resolve(const NetworkAddress& address) override {
        // Counted before the name is checked, so a failed lookup counts too.
        ++asked_;
        if (address.host != name_) throw Failure{resolver_failure(EAI_NONAME, 0)};
        Endpoint endpoint;
        auto* in = reinterpret_cast<sockaddr_in*>(&endpoint.address);
        in->sin_family = AF_INET;
        // The port comes from the constructor, not from the address asked for, so a name ending in
        // :2217 can lead to whatever port a test server was given.
        in->sin_port = htons(static_cast<std::uint16_t>(port_));
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The length of an IPv4 address, not of the larger storage that holds it.
        endpoint.length = sizeof(sockaddr_in);
        return {endpoint};
    }
    int asked_ = 0;

private:
    std::string name_;
    unsigned port_;
};

// Events that press a key the first time the program waits.
class KeyAtFirstWait : public ConditionEvents {
public:
    KeyAtFirstWait(Keyboard& keyboard, Key key) : ConditionEvents(test_limit), keyboard_(keyboard), key_(key) {}
    // The first call returns at once with the key pressed, so a caller that waits in a loop finds
    // the key after its first wait with no time gone by. Later calls wait as ConditionEvents does.
    void wait_until(Millis deadline) override {
        if (!pressed_) {
            pressed_ = true;
            keyboard_.press(key_);
            return;
        }
        ConditionEvents::wait_until(deadline);
    }

private:
    Keyboard& keyboard_;
    Key key_;
    bool pressed_ = false;
};

// A port where nothing listens any more.
unsigned closed_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one and getsockname reads back which. The socket
    // never listens and is closed before the return, so a connection to that port is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A listener whose queue is full: a connection to it is never answered.
class DeafListener {
public:
    // Nothing ever accepts from this listener, so its queue, asked to be as short as possible,
    // fills with the connections made here and does not drain. A test's own connection then gets
    // neither an acceptance nor a refusal.
    DeafListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        for (int& filler : fillers_) {
            // Non-blocking, because a connection that finds the queue full would otherwise hang
            // the constructor.
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        // Gives the system time to complete the filling connections before the test tries its own.
        std::this_thread::sleep_for(100ms);
    }
    ~DeafListener() {
        for (int filler : fillers_) ::close(filler);
        ::close(listener_);
    }
    unsigned port() const { return port_; }

private:
    int listener_ = -1;
    int fillers_[3] = {-1, -1, -1};
    unsigned port_ = 0;
};

// A common starting point: 9600, no parity, 8 data bits and zero for the three modem line
// timeouts. Tests change the copy they get, and what is not set here keeps the default of
// LineSettings.
LineSettings plain_settings() {
    LineSettings settings;
    settings.speed = 9600;
    settings.parity = Parity::none;
    settings.data_bits = 8;
    settings.cts_timeout = settings.dsr_timeout = settings.dcd_timeout = 0;
    return settings;
}

class NetworkOpenTest : public ::testing::Test {
protected:
    Keyboard keyboard;
    ConditionEvents events{test_limit};

    // Gives the code the opening failed with, or nothing when it succeeded. The name must be a
    // network name, even a malformed one, because the optional address is dereferenced unchecked.
    // The device is a local, so it is already destroyed when the caller looks at the server.
    std::optional<ErrorCode> open_failure(const std::string& name, HostResolver& resolver) {
        NetworkDevice device{*network_address(name), events, keyboard, resolver};
        return failure_of([&] { device.open(plain_settings()); });
    }
    // For names holding a literal address, which need no resolver of the test's own.
    std::optional<ErrorCode> open_failure(const std::string& name) {
        SystemResolver resolver;
        return open_failure(name, resolver);
    }
};

TEST_F(NetworkOpenTest, AnUnknownHostIsUnavailable) {
    TestResolver resolver{"controleur-7", 1};
    EXPECT_EQ(open_failure("rfc2217://tour-3:2217", resolver), ErrorCode::device_unavailable);
    // One question and no second try after the refusal.
    EXPECT_EQ(resolver.asked_, 1);
}

TEST_F(NetworkOpenTest, ANameTheResolverKnowsIsReached) {
    TelnetPeer server{{.modem_state = 0xb0}};
    // The name says port 2217 but the resolver answers with the server's real port, so success
    // shows that the resolver's endpoint is the one used.
    TestResolver resolver{"controleur-7", server.port()};
    EXPECT_EQ(open_failure("rfc2217://controleur-7:2217", resolver), std::nullopt);
}

TEST_F(NetworkOpenTest, ABracketedIpv6AddressIsReached) {
    int listener = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    // A machine without IPv6 cannot bind ::1; the test is then skipped, not failed.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(listener);
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // The system takes the connection into the listener's queue: a raw port that stays open.
    EXPECT_EQ(open_failure("tcp://[::1]:" + std::to_string(ntohs(address.sin6_port))), std::nullopt);
    ::close(listener);
}

TEST_F(NetworkOpenTest, ARefusedConnectionIsUnavailable) {
    // Each call takes a port of its own, one for each kind of network name.
    EXPECT_EQ(open_failure("rfc2217://127.0.0.1:" + std::to_string(closed_port())), ErrorCode::device_unavailable);
    EXPECT_EQ(open_failure("tcp://127.0.0.1:" + std::to_string(closed_port())), ErrorCode::device_unavailable);
}

TEST_F(NetworkOpenTest, AnUnreadableNameIsUnavailable) {
    // 99999 is above 65535, so network_address gives port 0, and the fault appears when the device
    // is opened.
    EXPECT_EQ(open_failure("tcp://127.0.0.1:99999"), ErrorCode::device_unavailable);
}

TEST_F(NetworkOpenTest, AHostThatNeverAnswersIsUnavailableAfterAFewSeconds) {
    DeafListener deaf;
    EXPECT_EQ(open_failure("tcp://127.0.0.1:" + std::to_string(deaf.port())), ErrorCode::device_unavailable);
}

TEST_F(NetworkOpenTest, F1EndsTheWaitForAHostThatDoesNotAnswer) {
    DeafListener deaf;
    // Presses F1 from inside the wait itself, so the key arrives when the connection is already
    // under way.
    KeyAtFirstWait pressing{keyboard, keys::f1};
    keyboard.enable_function_keys();
    SystemResolver resolver;
    NetworkDevice device{*network_address("tcp://127.0.0.1:" + std::to_string(deaf.port())), pressing, keyboard,
                         resolver};
    const Millis started = pressing.now();
    // F1 ends the opening with Abandon, not with a Failure carrying an error code. The time limit
    // that follows shows that the key cut the wait short and was not just noticed at its end.
    EXPECT_THROW(device.open(plain_settings()), Abandon);
    EXPECT_LT(pressing.now() - started, 2000);
}

struct BusyCase {
    const char* what;
    TelnetPeer::Behaviour behaviour;
    ErrorCode code;
};

TEST_F(NetworkOpenTest, OpeningFaultsTable) {
    // A server that closes or stays silent is taken as in use by someone else, while one that
    // negotiates but refuses the com-port option is unavailable: trying again later could help
    // with the first, not with the second.
    const BusyCase cases[] = {
        {"rfc2217 server busy with another client", {.close_at_once = true}, ErrorCode::file_already_open},
        {"raw server busy with another client", {.telnet = false, .close_at_once = true}, ErrorCode::file_already_open},
        {"a server that accepts and never negotiates", {.negotiate = false}, ErrorCode::file_already_open},
        {"a server without the com-port option", {.take_com_port = false}, ErrorCode::device_unavailable},
    };
    for (const auto& c : cases) {
        // A new server for each row, since the behaviour is fixed when it is built.
        TelnetPeer server{c.behaviour};
        EXPECT_EQ(open_failure(server.name()), c.code) << c.what;
    }
}

TEST_F(NetworkOpenTest, TheLinesStateIsWhatTheServerAnswers) {
    // A server that runs SPACE when EVEN is asked (ser2net does after a MARK).
    TelnetPeer server{{.parity_answer = 5}};
    SystemResolver resolver;
    NetworkDevice device{*network_address(server.name()), events, keyboard, resolver};
    LineSettings settings = plain_settings();
    settings.parity = Parity::even;
    settings.data_bits = 7;
    settings.stop_bits = StopBits::two;
    device.open(settings);
    // Even parity was asked for, but line() must give the space parity the server answered. Speed,
    // data bits and stop bits come back as asked, so the one difference is the server's.
    const ComPortLine line = device.line();
    EXPECT_EQ(line.speed, 9600u);
    EXPECT_EQ(line.data_bits, 7);
    EXPECT_EQ(line.parity, Parity::space);
    EXPECT_EQ(line.stop_bits, StopBits::two);
}

TEST_F(NetworkOpenTest, ALineToBeUsedAsLeftIsQueriedAndWatched) {
    TelnetPeer server{{.modem_state = 0xb0}};
    SystemResolver resolver;
    {
        // The block ends the device's life, which closes the connection that wait_for_close below
        // waits for.
        NetworkDevice device{*network_address(server.name()), events, keyboard, resolver};
        LineSettings settings = plain_settings();
        settings.line_as_left = true;
        device.open(settings);
        device.start();
        EXPECT_EQ(device.line().speed, 9600u);
        // The server's report arrives on its own time, so the loop waits until the lines match a
        // default ModemLines. The limit of 5000 ms turns a report that never comes into a failed
        // expectation instead of an endless loop.
        const Millis limit = events.now() + 5000;
        while (device.modem_lines() != ModemLines{} && events.now() < limit) events.wait_until(limit);
        EXPECT_EQ(device.modem_lines(), ModemLines{});
    }
    ASSERT_TRUE(server.wait_for_close());
    // In RFC 2217 a zero value for commands 1 to 4 asks for the current setting without changing
    // it; the speed takes four bytes, the others one. Then come the masks of the modem and line
    // reports wanted. There is no command 5 or 12, so neither DTR, RTS nor the buffers are
    // touched, not even on closing.
    const std::vector<ComPortNotice> expected = {
        {1, std::string(4, '\0')}, {2, std::string(1, '\0')}, {3, std::string(1, '\0')}, {4, std::string(1, '\0')},
        {11, "\xbb"}, {10, "\x1e"}};
    EXPECT_EQ(server.commands(), expected);
}

TEST_F(NetworkOpenTest, AFailedOpeningLeavesNothingOpen) {
    TelnetPeer server{{.take_com_port = false}};
    EXPECT_EQ(open_failure(server.name()), ErrorCode::device_unavailable);
    // The server must see the connection end even though the opening never succeeded.
    EXPECT_TRUE(server.wait_for_close());
}

// The channel over a network port named by NAVETTE_COM1.
class NetworkChannelTest : public ::testing::Test {
protected:
    // The order matters: ports is built from events and keyboard, and channel from all three, so
    // each must be declared after what it refers to. Destruction runs the other way round.
    Keyboard keyboard;
    ConditionEvents events{test_limit};
    PosixSerialPorts ports{events, keyboard};
    SerialChannel channel{ports, events, keyboard};

    // Must come before open_serial, which is given the plain name COM1 and finds the server
    // through this variable.
    void use(const TelnetPeer& server) { setenv("NAVETTE_COM1", server.name().c_str(), 1); }
    void TearDown() override {
        // Runs after the test body, whose local server is already gone by then, so the channel is
        // closed here against a lost connection unless the test closed it itself.
        channel.close_channel(true);
        unsetenv("NAVETTE_COM1");
    }
};

TEST_F(NetworkChannelTest, TheOpeningNegotiatesFirstThenSetsTheLine) {
    TelnetPeer server{{.modem_state = 0xb0}};
    use(server);
    channel.open_serial("COM1:4800,o,7,2,rs,cs0", Direction::output);
    channel.write_text("A");
    // The stream keeps its order, so once the A has arrived every command sent before it has too.
    ASSERT_TRUE(server.wait_for_data(1));
    EXPECT_TRUE(server.opening().starts_with("\xff\xfb\x2c"s));  // WILL COM-PORT before anything else
    // The speed is four bytes, high byte first: 0x12c0 is 18 * 256 + 192 = 4800. Then come 7 data
    // bits, odd parity as 2 and two stop bits. The three commands 5 set no flow control, DTR on
    // and RTS off, the last because of rs in the name. After the two report masks, command 12
    // purges the received data.
    const std::vector<ComPortNotice> expected = {
        {1, "\x00\x00\x12\xc0"s}, {2, "\x07"}, {3, "\x02"}, {4, "\x02"}, {5, "\x01"}, {5, "\x08"}, {5, "\x0c"},
        {11, "\xbb"}, {10, "\x1e"}, {12, "\x01"}};
    EXPECT_EQ(server.commands(), expected);
}

TEST_F(NetworkChannelTest, WhatTheServerHeldBeforeThePurgeIsDiscardedAndNothingAfter) {
    TelnetPeer server{{.modem_state = 0xb0, .before_purge = "OLD", .after_purge = "N10\r"}};
    use(server);
    channel.open_serial("COM1:9600,n,8,1,cs0,ds0", Direction::input);
    // OLD, sent before the purge, must not appear in front of N10. The count of zero then shows
    // that the CR was taken along with the line.
    EXPECT_EQ(channel.read_line(), "N10");
    EXPECT_EQ(channel.bytes_waiting(), 0u);
}

TEST_F(NetworkChannelTest, EveryByteValueGoesBothWaysIntact) {
    TelnetPeer server{{.modem_state = 0xb0}};
    use(server);
    channel.open_serial("COM1:9600,n,8,1,bin,cs0,ds0", Direction::output);
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Adds what Telnet treats specially, three FF bytes in a row and CR followed by NUL, to the
    // 256 single values: 262 bytes in all.
    all += "\xff\xff\xff\r\0\n"s;
    channel.write_text(all);
    // The size is that of the data itself; bytes doubled or added for Telnet on the way must be
    // gone again in server.data().
    ASSERT_TRUE(server.wait_for_data(all.size()));
    EXPECT_EQ(server.data(), all);
    server.send_data(all);
    EXPECT_EQ(channel.read_bytes(all.size()), all);
}

TEST_F(NetworkChannelTest, RawTcpCarriesTelnetBytesUnchangedWithEveryLineOn) {
    TelnetPeer server{{.telnet = false}};
    use(server);
    channel.open_serial("COM1:9600,e,7,1,cs100,cd100,ds100", Direction::input);
    // On a Telnet connection the first nine bytes would be an option offer and a subnegotiation.
    // Here they must arrive as data, and FF must survive although 7 data bits were asked for. The
    // opening also succeeds with three line timeouts set, though nobody reports the lines.
    const std::string bytes = "\xff\xfb\x01\xff\xfa\x2c\x01\xff\xf0N10\r"s;
    server.send_data(bytes);
    EXPECT_EQ(channel.read_bytes(bytes.size()), bytes);
    channel.write_text(bytes);
    ASSERT_TRUE(server.wait_for_data(bytes.size()));
    EXPECT_EQ(server.data(), bytes);
}

TEST_F(NetworkChannelTest, LinesTheServerNeverReportsCountAsOff) {
    // No modem state is given, so the server reports none. That is not taken as on, as it is for
    // raw TCP, and the opening runs into its DSR timeout.
    TelnetPeer server{{}};
    use(server);
    EXPECT_EQ(failure_of([&] { channel.open_serial("COM1:9600,e,7,1,ds100", Direction::input); }), ErrorCode::device_timeout);
}

TEST_F(NetworkChannelTest, LinesReportedOffEndTheOpeningIn24) {
    // Here the server does report, with every line off, and the result is the same as for silence.
    TelnetPeer server{{.modem_state = 0x00}};
    use(server);
    EXPECT_EQ(failure_of([&] { channel.open_serial("COM1:9600,e,7,1,cd100,ds100", Direction::input); }), ErrorCode::device_timeout);
}

TEST_F(NetworkChannelTest, ALineDroppedMidSendIs24) {
    TelnetPeer server{{.modem_state = 0xb0}};
    use(server);
    channel.open_serial("COM1:9600,e,7,1,cs100,ds100", Direction::output);
    channel.write_line("N10");
    // Four bytes are N10 and its CR: the line worked before CTS drops.
    ASSERT_TRUE(server.wait_for_data(4));
    server.notify_modem(0x20);  // CTS off
    // At 960 bytes a second one such line needs over three minutes, so the sending cannot finish
    // before the dropped CTS is noticed.
    std::string big(200000, 'X');
    EXPECT_EQ(failure_of([&] {
        for (int i = 0; i < 50; ++i) channel.write_line(big);
    }), ErrorCode::device_timeout);
}

TEST_F(NetworkChannelTest, TheServerIsHandedNoMoreThanItsLineCarries) {
    TelnetPeer server{{.modem_state = 0xb0}};
    use(server);
    channel.open_serial("COM1:9600,n,8,1,cs0,ds0", Direction::output);  // 960 bytes a second
    const Millis started = events.now();
    channel.write_text(std::string(4000, 'X'));
    std::this_thread::sleep_for(300ms);
    // The bytes are counted before the clock is read, so the time can come out too long but not
    // too short, and the bound stays fair on a slow machine. At 300 ms it is 288 + 96 + 16 = 400
    // bytes out of the 4000 written.
    const std::size_t arrived = server.data().size();
    const Millis elapsed = events.now() - started;
    // What the line carried meanwhile, the window ahead, and a little for rounding.
    EXPECT_LE(arrived, static_cast<std::size_t>(elapsed) * 96 / 100 + 96 + 16);
    EXPECT_GT(arrived, 0u);
}

TEST_F(NetworkChannelTest, AConnectionLostKeepsWhatCameBeforeThenIs57) {
    TelnetPeer server{{.modem_state = 0xb0}};
    use(server);
    channel.open_serial("COM1:9600,n,8,1,cs0,ds0", Direction::input);
    server.send_data("N1\rN2\r");
    server.drop();
    // The connection may be lost before the first read starts. Both complete lines must still be
    // delivered, and the loss shows at the third read.
    EXPECT_EQ(channel.read_line(), "N1");
    EXPECT_EQ(channel.read_line(), "N2");
    EXPECT_EQ(failure_of([&] { channel.read_line(); }), ErrorCode::device_io_error);
}

TEST_F(NetworkChannelTest, AServerGoneDuringASendIs57AndNoSignal) {
    TelnetPeer server{{.modem_state = 0xb0}};
    use(server);
    channel.open_serial("COM1:9600,n,8,1,cs0,ds0", Direction::output);
    channel.write_line("N10");
    ASSERT_TRUE(server.wait_for_data(4));
    server.drop();
    const std::string line(10000, 'X');
    // Writes until the loss is noticed, since the first writes after it may still succeed. Writing
    // to a closed socket raises SIGPIPE by default, which would end the whole test program;
    // reaching the comparison shows that it came back as an error.
    EXPECT_EQ(failure_of([&] {
        for (int i = 0; i < 10000; ++i) channel.write_line(line);
    }), ErrorCode::device_io_error);
}

TEST_F(NetworkChannelTest, TheServersLineErrorsCountAsAUartsTable) {
    // The states are bits of RFC 2217's line report: 08 is a framing error, 10 a break and 02 an
    // overrun, the one that counts as a buffer overflow.
    const std::pair<const char*, ErrorCode> cases[] = {{"\x08", ErrorCode::device_io_error},
                                                       {"\x10", ErrorCode::device_io_error},
                                                       {"\x02", ErrorCode::buffer_overflow}};
    for (auto [state, code] : cases) {
        TelnetPeer server{{.modem_state = 0xb0}};
        use(server);
        channel.open_serial("COM1:9600,n,8,1,cs0,ds0", Direction::input);
        std::string notice;
        TelnetCodec::com_port_command(106, state, notice);
        // The report goes out raw, ahead of the byte, so the error is already known when that byte
        // is read.
        server.send_raw(notice);
        server.send_data("x");
        EXPECT_EQ(failure_of([&] { channel.read_bytes(1); }), code) << int(state[0]);
        // The channel is opened again in the next round, and this round's server is about to go.
        channel.close_channel(true);
    }
}

TEST_F(NetworkChannelTest, AParityErrorCountsOnlyWithPe) {
    // The same report, 04 for a parity error, is sent both times. Without pe the byte is read
    // normally and failure_of gives nothing; with pe the read fails.
    for (auto [text, code] : {std::pair{"COM1:9600,e,7,1,cs0,ds0", std::optional<ErrorCode>{}},
                              std::pair{"COM1:9600,e,7,1,pe,cs0,ds0", std::optional{ErrorCode::device_io_error}}}) {
        TelnetPeer server{{.modem_state = 0xb0}};
        use(server);
        channel.open_serial(text, Direction::input);
        std::string notice;
        TelnetCodec::com_port_command(106, "\x04", notice);
        server.send_raw(notice);
        server.send_data("x");
        EXPECT_EQ(failure_of([&] { channel.read_bytes(1); }), code) << text;
        channel.close_channel(true);
    }
}

TEST_F(NetworkChannelTest, FlowControlSuspendHoldsTransmissionUntilResume) {
    TelnetPeer server{{.modem_state = 0xb0}};
    use(server);
    channel.open_serial("COM1:9600,n,8,1,cs0,ds0", Direction::output);
    // Commands 108 and 109 are the server's requests to suspend and resume sending; they carry no
    // value.
    std::string suspend, resume;
    TelnetCodec::com_port_command(108, "", suspend);
    TelnetCodec::com_port_command(109, "", resume);
    server.send_raw(suspend);
    server.send_data("sync");
    EXPECT_EQ(channel.read_bytes(4), "sync");  // the suspension has arrived
    channel.write_line("N20");
    // Four bytes take about 4 ms at this speed, so 300 ms of silence means they are being held,
    // not just paced.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(server.data(), "");
    server.send_raw(resume);
    ASSERT_TRUE(server.wait_for_data(4));
    // The held line arrives once and whole after the resume.
    EXPECT_EQ(server.data(), "N20\r");
}

TEST_F(NetworkChannelTest, ClosingDropsDtrAndRtsAndEndsTheConnection) {
    TelnetPeer server{{.modem_state = 0xb0}};
    use(server);
    channel.open_serial("COM1:9600,n,8,1,cs0,ds0", Direction::output);
    channel.write_line("M30");
    // Closed without the argument used in TearDown: M30 has to reach the server before the
    // connection ends.
    channel.close_channel();
    ASSERT_TRUE(server.wait_for_close());
    EXPECT_EQ(server.data(), "M30\r");
    const auto commands = server.commands();
    // Stops here if there are fewer than two commands, as the index below would otherwise wrap
    // around.
    ASSERT_GE(commands.size(), 2u);
    // The last two commands are DTR off, then RTS off, with nothing sent after them.
    EXPECT_EQ(commands[commands.size() - 2], (ComPortNotice{5, "\x09"}));
    EXPECT_EQ(commands.back(), (ComPortNotice{5, "\x0c"}));
}

}  // namespace
