#pragma once
// Serial ports for unit tests, running on the test's FakeEvents clock.
//
//   TestState t;                                   // its ports are simulated
//   SimulatedPort& com1 = t.ports.port(1);
//   com1.send_at(100, "N10 G00\r");                // the peer sends at t = 100 ms
//   com1.send_faulty_at(200, 'x', Fault::framing);  // a byte with a line error
//   com1.lines_at(300, {.cts = true, .dsr = false, .dcd = true});
//   com1.hang_up_at(400);                          // the cable is pulled
//   ... run the operation ...
//   EXPECT_EQ(com1.transmitted(), "%\r");          // what the program put on the line
//   com1.sent()[0].time;                           // when each byte left
//
// Set-up before the program opens the port:
//   com1.fail_open(ErrorCode::device_unavailable); // no such port (68)
//   com1.fail_open(ErrorCode::file_already_open);  // held by another program (55)
//   com1.fail_resume(true);                        // taking it back after a command fails
//   com1.stop_transmitter(true);                   // the line takes no more bytes
//   com1.pace_line(960);                           // the other side reads 960 bytes/s
//   com1.pause_reading(10000, 190000);             // ... and nothing for three minutes
//
// The simulated line is instant unless paced: a byte written while no watched
// line is off leaves at once (recorded with the current time). A paced line
// takes bytes at its rate and never says it has room: the device's
// transmitter moves them on its own retry timer, as the tty device's I/O
// thread does with a pseudo-terminal that does not signal room. Bytes that arrive while the
// port is closed or suspended are lost, as on a real line. The receive ring has
// the size of the settings' "rb" and DROPS bytes that find it full (overflow, 69).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_ring.h"
#include "platform/error_code.h"
#include "platform/retry_timer.h"
#include "platform/serial_device.h"
#include "tests/support/fake_events.h"

enum class Fault { framing, parity, brk };

struct SentByte {
    Millis time;
    char byte;
    friend bool operator==(const SentByte&, const SentByte&) = default;
};

class SimulatedPort {
public:
    explicit SimulatedPort(FakeEvents& events) : events_(events) {}

    // --- the peer, now or at a time of the timeline
    void send(std::string_view bytes);
    void send_faulty(char byte, Fault fault);
    void set_lines(ModemLines lines);
    void hang_up();
    void send_at(Millis time, std::string bytes);
    void send_faulty_at(Millis time, char byte, Fault fault);
    void lines_at(Millis time, ModemLines lines);
    void hang_up_at(Millis time);

    // --- set-up
    void fail_open(std::optional<ErrorCode> code) { open_failure_ = code; }
    void fail_resume(bool fail) { resume_fails_ = fail; }
    void stop_transmitter(bool stopped);
    void pace_line(std::size_t bytes_per_second);
    void pause_reading(Millis from, Millis to);

    // --- what the program did
    const std::string& transmitted() const { return transmitted_; }
    const std::vector<SentByte>& sent() const { return sent_; }
    void forget_transmitted();
    bool is_open() const { return open_; }
    bool is_suspended() const { return suspended_; }
    bool dtr() const { return dtr_; }
    // Whether the program waits on the modem lines now.
    bool lines_watched() const { return lines_watched_; }
    bool rts() const { return rts_; }
    // The settings of the last open; how many times it was opened and started.
    const LineSettings& settings() const { return settings_; }
    int opens() const { return opens_; }
    int starts() const { return starts_; }
    // How many times a paced transmitter woke on its own.
    int transmitter_wakeups() const { return wakeups_; }
    // Bytes in the receive and transmit rings.
    std::size_t received() const { return receive_.size(); }
    std::size_t transmit_queue() const { return transmit_.size(); }

private:
    friend class SimulatedDevice;
    void open(const LineSettings& settings);
    void start();
    void close();
    void suspend();
    bool resume();
    void receive(char byte, bool faulty);
    bool held() const;
    void pump();
    void take_paced();
    void retry_later();

    FakeEvents& events_;
    std::optional<ErrorCode> open_failure_;
    bool resume_fails_ = false;
    bool transmitter_stopped_ = false;
    std::size_t pace_ = 0;  // bytes a second; 0: instant
    Millis reading_paused_from_ = 0;
    Millis reading_paused_to_ = 0;
    Millis paced_at_ = 0;            // when the line was last looked at
    std::uint64_t paced_credit_ = 0;  // bytes times 1000 the line may still take
    RetryTimer retry_;
    bool retry_due_ = false;
    int wakeups_ = 0;

    ModemLines lines_;
    bool hung_up_ = false;
    bool open_ = false;
    bool started_ = false;
    bool suspended_ = false;
    bool dtr_ = false;
    bool rts_ = false;
    bool lines_watched_ = false;
    LineSettings settings_;
    int opens_ = 0;
    int starts_ = 0;
    ByteRing receive_;
    ByteRing transmit_;
    ReceiveErrors errors_;

    std::string transmitted_;
    std::vector<SentByte> sent_;
};

class SimulatedSerialPorts : public SerialPorts {
public:
    explicit SimulatedSerialPorts(FakeEvents& events) : ports_{SimulatedPort{events}, SimulatedPort{events}} {}
    std::unique_ptr<SerialDevice> device_for(int port) override;

    // Port 1 (COM1) or 2 (COM2).
    SimulatedPort& port(int number) { return ports_.at(number - 1); }

private:
    std::array<SimulatedPort, 2> ports_;
};
