// The COM device on a port that the test run maps to a pseudo-terminal
// (NAVETTE_TEST_COM_A, COM5 under tools/wine-ctest), with the other end of the
// pair as the peer (NAVETTE_TEST_COM_B): bytes, holding, suspending and the
// line as another program sees it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/error_code.h"
#include "platform/win_com_ports.h"
#include "serial/serial_channel.h"
#include "tests/support/condition_events.h"
#include "tests/support/failure_of.h"

namespace {

// Every wait of a test ends within this.
constexpr Millis test_limit = 10000;

std::string port_named(const char* variable) {
    const char* name = std::getenv(variable);
    return name != nullptr ? name : "";
}

// Another program's handle on a port, read and written plainly.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& name)
        : handle_(CreateFileA(com_path_for(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr)) {
        if (!is_open()) return;
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = 20;
        timeouts.ReadTotalTimeoutConstant = 200;
        SetCommTimeouts(handle_, &timeouts);
    }
    ~OtherProgram() {
        if (is_open()) CloseHandle(handle_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }

    void send(const std::string& bytes) {
        DWORD written = 0;
        WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    // Up to count bytes, waiting at most about the test's limit.
    std::string receive(std::size_t count) {
        std::string got;
        const auto give_up = GetTickCount64() + test_limit;
        while (got.size() < count && GetTickCount64() < give_up) {
            char block[4096];
            DWORD read = 0;
            const DWORD wanted = static_cast<DWORD>(std::min(count - got.size(), sizeof block));
            if (!ReadFile(handle_, block, wanted, &read, nullptr)) break;
            got.append(block, read);
        }
        return got;
    }
    DCB line() const {
        DCB line{};
        line.DCBlength = sizeof line;
        GetCommState(handle_, &line);
        return line;
    }

private:
    HANDLE handle_;
};

class ComDeviceTest : public ::testing::Test {
protected:
    std::string port = port_named("NAVETTE_TEST_COM_A");
    std::string peer_port = port_named("NAVETTE_TEST_COM_B");
    std::optional<OtherProgram> peer;
    Keyboard keyboard;
    ConditionEvents events{test_limit};
    ComPorts ports{events, keyboard};
    SerialChannel channel{ports, events, keyboard};

    void SetUp() override {
        if (port.empty() || peer_port.empty()) GTEST_SKIP() << "no COM port pair mapped (tools/wine-ctest maps one)";
        _putenv_s("NAVETTE_COM1", port.c_str());
        peer.emplace(peer_port);
        ASSERT_TRUE(peer->is_open());
    }
};

TEST(ComPortNames, ABareComNameBecomesItsDevicePath) {
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "\\\\.\\COM1"},   {"COM7", "\\\\.\\COM7"},     {"com12", "\\\\.\\com12"},
        {"\\\\.\\COM3", "\\\\.\\COM3"}, {"COM", "COM"},          {"COMX", "COMX"},
        {"COM1:", "COM1:"},
    };
    for (auto [name, path] : cases) EXPECT_EQ(com_path_for(name), path) << name;
}

TEST(ComPortNames, ThePortsAreWindowsOwnUnlessTheEnvironmentSaysOtherwise) {
    // Only the names are compared: no port is opened here.
    _putenv_s("NAVETTE_COM2", "");
    EXPECT_EQ(com_device_path(2), "\\\\.\\COM2");
    _putenv_s("NAVETTE_COM2", "COM9");
    EXPECT_EQ(com_device_path(2), "\\\\.\\COM9");
    _putenv_s("NAVETTE_COM2", "COM2");
}

TEST_F(ComDeviceTest, BytesGoBothWays) {
    channel.open_serial("COM1:9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100", Direction::input);
    peer->send("N10 G00\rN20\r\x1a");
    EXPECT_EQ(channel.read_line(), "N10 G00");
    EXPECT_EQ(channel.read_line(), "N20");
    EXPECT_TRUE(channel.at_end());
    channel.write_line("OK\tX");
    EXPECT_EQ(peer->receive(10), "OK      X\r");
}

TEST_F(ComDeviceTest, EveryByteValueArrivesOnce) {
    channel.open_serial("COM1:9600,n,8,1,rb64,rs,cs100,cd100,ds100", Direction::input);
    std::string all;
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    peer->send(all);  // more than the 64-byte ring: the rest waits in the driver
    EXPECT_EQ(channel.read_bytes(all.size()), all);
    EXPECT_EQ(failure_of([&] { channel.at_end(); }), std::nullopt);  // no overflow was reported
}

TEST_F(ComDeviceTest, AWriteFarLargerThanTheRingArrivesWholeAndInOrder) {
    channel.open_serial("COM1:19200,n,8,1,bin,tb512,rs,cs100,cd100,ds100", Direction::output);
    std::string all;
    for (int i = 0; all.size() < 100000; ++i) all += static_cast<char>(i * 7 + i / 256);
    std::string got;
    std::thread reader([&] { got = peer->receive(all.size() + 1); });
    channel.write_text(all);
    channel.write_text("\xff");
    channel.close_channel();
    reader.join();
    EXPECT_EQ(got.size(), all.size() + 1);
    EXPECT_TRUE(got == all + "\xff");
}

TEST_F(ComDeviceTest, APortWithNoDeviceIs68) {
    // COM2 is reserved with no device behind it: under wine it opens, and only
    // its state says that it is no port. COM29 is not there at all.
    for (const char* name : {"COM2", "COM29", "\\\\.\\NAVETTE-NO-SUCH-PORT"}) {
        _putenv_s("NAVETTE_COM1", name);
        EXPECT_EQ(failure_of([&] { channel.open_serial("COM1:9600,n,8,1,rs,ds0", Direction::input); }),
                  ErrorCode::device_unavailable)
            << name;
    }
}

TEST_F(ComDeviceTest, SuspendHandsThePortOverWithItsLineAndResumeTakesItBack) {
    channel.open_serial("COM1:2400,n,8,2,rs,cs100,cd100,ds100", Direction::output);
    channel.suspend_ports();
    {
        OtherProgram other(port);
        ASSERT_TRUE(other.is_open());
        const DCB line = other.line();
        EXPECT_EQ(line.BaudRate, 2400u);  // still programmed
        EXPECT_EQ(line.StopBits, TWOSTOPBITS);
    }
    channel.resume_ports();
    channel.write_text("BACK");
    EXPECT_EQ(peer->receive(4), "BACK");
    peer->send("IN");
    EXPECT_EQ(channel.read_bytes(2), "IN");
}

TEST_F(ComDeviceTest, APseudoTerminalHasNoModemLinesAndCountsAsANullModemCable) {
    // Its driver answers ERROR_NOT_SUPPORTED: every watched line is on, so a
    // line with all three watched sends at once.
    channel.open_serial("COM1:9600,n,8,1,asc,cs100,cd100,ds100", Direction::output);
    channel.write_line("N1");
    EXPECT_EQ(peer->receive(3), "N1\r");
}

}  // namespace
