// The telnet layer as tables: what a server's bytes become (data, answers,
// com-port notices), read in one piece or cut anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/telnet_codec.h"

namespace {

using namespace std::string_literals;

const std::string iac = "\xff";
// The s suffix covers the whole joined literal and keeps its zero bytes. Without it the text would
// end at the first BINARY option, whose code is 0.
const std::string server_agrees = "\xff\xfd\x2c"  // DO COM-PORT
                                  "\xff\xfd\x00\xff\xfb\x00"  // DO, WILL BINARY
                                  "\xff\xfd\x03\xff\xfb\x03"s;  // DO, WILL SGA

// Everything one decoding yields, compared as a whole, so a stray reply or notice fails a test
// that only expected data.
struct Decoded {
    std::string data;
    std::string replies;
    std::vector<ComPortNotice> notices;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

// Feeds the pieces one read each.
Decoded decode(TelnetCodec& codec, const std::vector<std::string>& reads) {
    Decoded out;
    // Each read is copied because decode works in place: it moves the plain data to the front of
    // the buffer and returns how many bytes of it there are.
    for (std::string bytes : reads) {
        std::vector<ComPortNotice> notices;
        std::size_t kept = codec.decode(bytes.data(), bytes.size(), out.replies, notices);
        // Where each notice came in the whole stream.
        for (ComPortNotice& notice : notices) notice.data_before += out.data.size();
        out.notices.insert(out.notices.end(), notices.begin(), notices.end());
        // Appended last, since the notice offsets above need the length of the data before this
        // read. With "x" in one read and the modem state in the next, the notice counts 0 in its
        // own read and becomes 1.
        out.data.append(bytes, 0, kept);
    }
    return out;
}

// A codec whose negotiation the server has accepted.
TelnetCodec negotiated() {
    TelnetCodec codec{true};
    // The offers must go out first: the server's DO and WILL then count as answers to them, and an
    // answer calls for no reply.
    codec.opening();
    EXPECT_EQ(decode(codec, {server_agrees}), Decoded{});
    return codec;
}

TEST(TelnetCodec, TheOpeningOffersTheComPortFirstThenBinaryAndGoAheadBothWays) {
    TelnetCodec codec{true};
    // In telnet bytes: WILL 0x2c, WILL 0, DO 0, WILL 3, DO 3. WILL offers our side of an option,
    // DO asks for the server's.
    EXPECT_EQ(codec.opening(), "\xff\xfb\x2c\xff\xfb\x00\xff\xfd\x00\xff\xfb\x03\xff\xfd\x03"s);
    EXPECT_EQ(codec.local(telnet::com_port), OptionState::want_yes);
    // Built with false, the codec leaves the com-port offer out and negotiates the rest alike.
    TelnetCodec raw{false};
    EXPECT_EQ(raw.opening(), "\xff\xfb\x00\xff\xfd\x00\xff\xfb\x03\xff\xfd\x03"s);
}

TEST(TelnetCodec, AnAcceptedNegotiationIsNotAnsweredAgain) {
    TelnetCodec codec = negotiated();
    for (unsigned char option : {telnet::binary, telnet::suppress_go_ahead}) {
        EXPECT_EQ(codec.local(option), OptionState::yes);
        EXPECT_EQ(codec.remote(option), OptionState::yes);
    }
    EXPECT_EQ(codec.local(telnet::com_port), OptionState::yes);
}

struct NegotiationCase {
    const char* what;
    std::string from_server;
    std::string answer;
};

// A refusal mirrors the request: WILL (0xfb) is turned down with DONT (0xfe), DO (0xfd) with WONT
// (0xfc). A request for the state an option is already in gets no reply, which keeps two peers
// from answering each other forever.
TEST(TelnetCodec, NegotiationTable) {
    const NegotiationCase cases[] = {
        {"echo offered: refused", "\xff\xfb\x01"s, "\xff\xfe\x01"s},
        {"echo asked of us: refused", "\xff\xfd\x01"s, "\xff\xfc\x01"s},
        {"unknown option offered: refused", "\xff\xfb\x18"s, "\xff\xfe\x18"s},
        {"unknown option asked: refused", "\xff\xfd\x1f"s, "\xff\xfc\x1f"s},
        {"refusing what is already off: no answer", "\xff\xfe\x18\xff\xfc\x18"s, ""},
        {"binary offered again: no answer", "\xff\xfb\x00\xff\xfd\x00"s, ""},
        {"binary withdrawn: acknowledged once", "\xff\xfc\x00\xff\xfc\x00"s, "\xff\xfe\x00"s},
        {"com-port asked of the server: refused",  "\xff\xfb\x2c"s, "\xff\xfe\x2c"s},
        {"go-ahead and NOP carry nothing", "\xff\xf9\xff\xf1"s, ""},
    };
    for (const auto& c : cases) {
        // Each row starts from a fresh codec, as a row such as the withdrawal of binary changes
        // the state of the option.
        TelnetCodec codec = negotiated();
        EXPECT_EQ(decode(codec, {c.from_server}).replies, c.answer) << c.what;
    }
}

TEST(TelnetCodec, APeerThatKeepsAskingStopsBeingAnswered) {
    TelnetCodec codec = negotiated();
    std::string flood;
    for (int i = 0; i < 100; ++i) flood += "\xff\xfb\x01\xff\xfb\x00\xff\xfc\x00"s;  // WILL ECHO, WILL/WONT BINARY
    Decoded got = decode(codec, {flood});
    // At most 72 bytes, or 24 replies of three bytes. Refusing the hundred echo offers one by one
    // would already take 300.
    EXPECT_LE(got.replies.size(), 3u * 8 * 3);
    EXPECT_GT(got.replies.size(), 0u);
}

TEST(TelnetCodec, ComPortRefusedIsSeen) {
    TelnetCodec codec{true};
    codec.opening();
    // The refusal settles the pending offer: the state goes from want_yes to no, which is how a
    // caller can tell that the server has no com-port control.
    decode(codec, {"\xff\xfe\x2c"s});  // DONT COM-PORT
    EXPECT_EQ(codec.local(telnet::com_port), OptionState::no);
}

struct StreamCase {
    const char* what;
    std::string from_server;
    Decoded expected;
};

// Shared by the two tests below. Some literals are split, as in "\xff" "B", because a hex escape
// swallows every hex digit that follows it. A notice holds its command code, its value with
// doubled 0xFF undone, and the count of data bytes before it: 1 for the modem state after "x".
const StreamCase stream_cases[] = {
    {"plain data", "G01 X10\r\n", {"G01 X10\r\n", "", {}}},
    {"IAC in data", "A\xff\xff" "B\xff\xff\xff\xff"s, {"A\xff" "B\xff\xff"s, "", {}}},
    {"data around a negotiation", "ab\xff\xfb\x01" "cd"s, {"abcd", "\xff\xfe\x01"s, {}}},
    {"modem state", "x\xff\xfa\x2c\x6b\xb0\xff\xf0y"s, {"xy", "", {{107, "\xb0"s, 1}}}},
    {"0xFF inside a value", "\xff\xfa\x2c\x65\x00\x00\xff\xff\x10\xff\xf0"s, {"", "", {{101, "\x00\x00\xff\x10"s}}}},
    {"an unknown subnegotiation skipped", "a\xff\xfa\x18\x00VT100\xff\xff\xff\xf0" "b"s, {"ab", "", {}}},
    {"a subnegotiation cut short by a command",
     "\xff\xfa\x2c\x6b\xb0\xff\xfb\x01z"s, {"z", "\xff\xfe\x01"s, {}}},
    {"an empty com-port subnegotiation", "\xff\xfa\x2c\xff\xf0q"s, {"q", "", {}}},
};

TEST(TelnetCodec, StreamTableInOneRead) {
    for (const auto& c : stream_cases) {
        TelnetCodec codec = negotiated();
        EXPECT_EQ(decode(codec, {c.from_server}), c.expected) << c.what;
    }
}

TEST(TelnetCodec, StreamTableCutAtEveryPosition) {
    for (const auto& c : stream_cases) {
        // Both ends are included, so an empty read comes first or last, and other cuts fall inside
        // a command, a doubled 0xFF or a subnegotiation. The codec has to carry its state from one
        // read to the next.
        for (std::size_t cut = 0; cut <= c.from_server.size(); ++cut) {
            TelnetCodec codec = negotiated();
            EXPECT_EQ(decode(codec, {c.from_server.substr(0, cut), c.from_server.substr(cut)}), c.expected)
                << c.what << ", cut at " << cut;
        }
    }
}

TEST(TelnetCodec, EveryByteValueByteByByteComesThroughIntact) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    TelnetCodec sender = negotiated();
    std::string wire;
    sender.encode(all + all, wire);
    // Each pass of 256 values grows by one byte, the doubled 0xFF. Binary is agreed, so the
    // carriage return gains no NUL.
    EXPECT_EQ(wire.size(), 2 * 257u);
    TelnetCodec receiver = negotiated();
    std::vector<std::string> reads;
    // One byte per read also parts the two halves of each doubled 0xFF.
    for (char c : wire) reads.emplace_back(1, c);
    EXPECT_EQ(decode(receiver, reads).data, all + all);
}

TEST(TelnetCodec, AnOverlongSubnegotiationIsSkipped) {
    TelnetCodec codec = negotiated();
    // The value is dropped whole, with no cut-off notice, and the data after the closing IAC SE
    // still comes through.
    std::string sub = "\xff\xfa\x2c\x6b"s + std::string(500, 'x') + "\xff\xf0" "after"s;
    EXPECT_EQ(decode(codec, {sub}), (Decoded{"after", "", {}}));
}

TEST(TelnetCodec, WithoutBinaryTransferCarriageReturnsCarryTheirNul) {
    TelnetCodec codec{true};
    codec.opening();
    decode(codec, {"\xff\xfe\x00\xff\xfc\x00"s});  // DONT, WONT BINARY
    std::string wire;
    codec.encode("A\rB\xff", wire);
    EXPECT_EQ(wire, "A\r\0B\xff\xff"s);
    // The carriage return ends one read and its NUL starts the next, so the codec must remember it
    // to drop the NUL. A line feed after a carriage return is data and stays.
    EXPECT_EQ(decode(codec, {"X\r"s, "\0Y\r\nZ"s}).data, "X\rY\r\nZ");
}

TEST(TelnetCodec, ComPortCommandsDoubleTheirValues) {
    std::string out;
    // The command goes out as IAC SB, option 0x2c, the command byte, the value and IAC SE. Only
    // the value has its 0xFF doubled: four bytes become six here.
    TelnetCodec::com_port_command(1, "\x00\x00\xff\xff"s, out);
    EXPECT_EQ(out, "\xff\xfa\x2c\x01\x00\x00\xff\xff\xff\xff\xff\xf0"s);
}

}  // namespace
