/*
 * Moves bytes between a simulated peer and the program's device through two rings held in a
 * SimulatedPort. The device is a thin handle on its port, which keeps the settings, error flags,
 * line states and the record of sent bytes. Arriving bytes go through receive, which drops them
 * until start has run; outgoing ones wait in the transmit ring until pump finds nothing holding
 * them back. The calls ending in _at queue the same actions on the FakeEvents clock.
 */
#include "tests/support/simulated_serial.h"

#include <algorithm>

class SimulatedDevice : public SerialDevice {
public:
    explicit SimulatedDevice(SimulatedPort& port) : port_(port) {}
    ~SimulatedDevice() override { close(); }

    void open(const LineSettings& settings) override {
        port_.open(settings);
        // Set only after the open succeeded: a device whose open threw, say because another one
        // holds the port, must not close that port from its destructor.
        holder_ = true;
    }
    void start() override { port_.start(); }
    void close() override {
        if (!holder_) return;
        holder_ = false;
        port_.close();
    }
    void suspend() override {
        if (holder_) port_.suspend();
    }
    bool resume() override { return holder_ && port_.resume(); }

    std::size_t read(char* out, std::size_t max) override { return port_.receive_.pop(out, max); }
    std::size_t received() const override { return port_.receive_.size(); }
    ReceiveErrors take_errors() override {
        ReceiveErrors errors = port_.errors_;
        port_.errors_ = {};
        // Taking the errors clears them, but a hang-up is added again at each call, since hung_up_
        // is not reset.
        if (port_.hung_up_) errors.line_error = true;
        return errors;
    }

    std::size_t write(std::string_view bytes) override {
        std::size_t count = port_.transmit_.push(bytes);
        // On an instant line that nothing holds, this empties the ring before the call returns.
        // The count is what the ring accepted, not what left.
        port_.pump();
        return count;
    }
    std::size_t transmit_room() const override { return port_.transmit_.room(); }
    std::size_t transmit_pending() const override { return port_.transmit_.size(); }

    ModemLines modem_lines() const override { return port_.lines_; }
    void watch_lines(bool on) override { port_.lines_watched_ = on; }
    bool hung_up() const override { return port_.hung_up_; }

private:
    SimulatedPort& port_;
    bool holder_ = false;  // this device opened the port (it may be suspended)
};

std::unique_ptr<SerialDevice> SimulatedSerialPorts::device_for(int port) {
    return std::make_unique<SimulatedDevice>(this->port(port));
}

void SimulatedPort::send(std::string_view bytes) {
    for (char byte : bytes) receive(byte, false);
}

void SimulatedPort::send_faulty(char byte, Fault fault) {
    // A parity fault counts only when the settings use parity and ask for reports; otherwise its
    // byte arrives like a good one. A break comes in as byte 0, which receive then marks as 0x80.
    bool recorded = fault != Fault::parity ||
                    (settings_.report_parity_errors && settings_.parity != Parity::none);
    receive(fault == Fault::brk ? '\0' : byte, recorded);
}

void SimulatedPort::set_lines(ModemLines lines) {
    lines_ = lines;
    // A line that comes on may release bytes that were waiting in the ring.
    pump();
}

void SimulatedPort::hang_up() {
    hung_up_ = true;
    lines_ = {false, false, false};
}

void SimulatedPort::send_at(Millis time, std::string bytes) {
    events_.at(time, [this, bytes = std::move(bytes)] { send(bytes); });
}

void SimulatedPort::send_faulty_at(Millis time, char byte, Fault fault) {
    events_.at(time, [this, byte, fault] { send_faulty(byte, fault); });
}

void SimulatedPort::lines_at(Millis time, ModemLines lines) {
    events_.at(time, [this, lines] { set_lines(lines); });
}

void SimulatedPort::hang_up_at(Millis time) {
    events_.at(time, [this] { hang_up(); });
}

void SimulatedPort::stop_transmitter(bool stopped) {
    transmitter_stopped_ = stopped;
    pump();
}

void SimulatedPort::pace_line(std::size_t bytes_per_second) {
    pace_ = bytes_per_second;
    paced_at_ = events_.now();
    paced_credit_ = 0;
}

void SimulatedPort::pause_reading(Millis from, Millis to) {
    reading_paused_from_ = from;
    reading_paused_to_ = to;
}

void SimulatedPort::forget_transmitted() {
    transmitted_.clear();
    sent_.clear();
}

void SimulatedPort::open(const LineSettings& settings) {
    if (open_failure_) throw Failure{*open_failure_};
    if (open_) throw Failure{ErrorCode::file_already_open};
    settings_ = settings;
    receive_ = ByteRing{settings.receive_buffer};
    transmit_ = ByteRing{settings.transmit_buffer};
    open_ = true;
    suspended_ = false;
    ++opens_;
}

void SimulatedPort::start() {
    receive_.clear();
    errors_ = {};
    dtr_ = true;
    rts_ = !settings_.rts_off;
    started_ = true;
    ++starts_;
}

void SimulatedPort::close() {
    dtr_ = rts_ = false;
    lines_watched_ = false;
    open_ = started_ = suspended_ = false;
    receive_ = ByteRing{};
    transmit_ = ByteRing{};
}

void SimulatedPort::suspend() {
    rts_ = false;
    open_ = started_ = false;
    suspended_ = true;
    receive_ = ByteRing{};
    transmit_ = ByteRing{};
}

bool SimulatedPort::resume() {
    // These cases return false before open is reached, because open would throw for a port already
    // open or set to fail.
    if (resume_fails_ || open_ || open_failure_) return false;
    open(settings_);
    start();
    return true;
}

void SimulatedPort::receive(char byte, bool faulty) {
    if (!started_) return;
    if (faulty) {
        errors_.line_error = true;
        // A faulty byte is delivered with its top bit set: 'x' (0x78) is read as 0xf8.
        byte = static_cast<char>(byte | 0x80);
    }
    if (receive_.push(std::string_view(&byte, 1)) == 0) errors_.overflow = true;
}

bool SimulatedPort::held() const {
    // A line holds the transmitter only when its timeout is not zero; with all three at zero, the
    // lines do not matter.
    return (settings_.cts_timeout != 0 && !lines_.cts) || (settings_.dsr_timeout != 0 && !lines_.dsr) ||
           (settings_.dcd_timeout != 0 && !lines_.dcd);
}

void SimulatedPort::pump() {
    if (!started_ || held() || transmitter_stopped_ || hung_up_) return;
    if (pace_ != 0) {
        take_paced();
        retry_later();
        return;
    }
    char byte;
    while (transmit_.pop(&byte, 1) == 1) {
        transmitted_ += byte;
        sent_.push_back({events_.now(), byte});
    }
}

// What the other side has read since the last look, outside its pause.
void SimulatedPort::take_paced() {
    const Millis now = events_.now();
    Millis reading = now - paced_at_;
    // The part of the pause that falls between the two looks. With looks at 9000 and 12000 and a
    // pause from 10000 to 190000 it is 2000, which leaves 1000 ms of reading; a negative result
    // means no overlap.
    const Millis paused = std::min(now, reading_paused_to_) - std::max(paced_at_, reading_paused_from_);
    if (paused > 0) reading -= paused;
    paced_at_ = now;
    // Credit is in thousandths of a byte, so fractions carry over between looks: at 960 bytes a
    // second, 5 ms give 4800, which pays for 4 bytes and leaves 800.
    paced_credit_ += static_cast<std::uint64_t>(reading) * pace_;
    char byte;
    while (paced_credit_ >= 1000 && transmit_.pop(&byte, 1) == 1) {
        paced_credit_ -= 1000;
        transmitted_ += byte;
        sent_.push_back({now, byte});
    }
    // An idle line saves no time up for later.
    if (transmit_.empty()) paced_credit_ = 0;
}

void SimulatedPort::retry_later() {
    // At most one retry is queued at a time, however often pump runs meanwhile.
    if (retry_due_ || transmit_.empty()) return;
    retry_due_ = true;
    events_.at(events_.now() + retry_.wait_ms(), [this] {
        retry_due_ = false;
        // The port may have been closed or held since the retry was queued. The chain then ends
        // here, and a later pump starts it again.
        if (!started_ || held() || transmitter_stopped_ || hung_up_) return;
        ++wakeups_;
        take_paced();
        retry_.attempted(transmit_.empty());
        retry_later();
    });
}
