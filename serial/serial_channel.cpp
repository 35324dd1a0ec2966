#include "serial/serial_channel.h"

#include <algorithm>
#include <utility>

#include "platform/error_code.h"
#include "platform/line_scan.h"
#include "serial/line_timing.h"
#include "serial/line_watch.h"
#include "serial/settings_text.h"

namespace {

constexpr char ctrl_z = 26;
// Bytes taken from the device's receive ring at a time.
constexpr std::size_t inbox_block = 65536;
// A close after F1, F2 or a reported failure gives what is queued this long
// to leave, the CTRL+Z that ends the other side's file included, then gives up.
constexpr Millis quiet_close_ms = 1000;
// Lines go to the transmitter in batches of about this much while it is busy.
constexpr std::size_t batch_size = 8192;

// One watched modem line during a wait: when it was seen off, and so when
// its time-out runs out.
class OffLine {
public:
    // Whether the line holds the wait now; deadline is brought forward to
    // the end of its time-out. A line seen on again is forgotten unless
    // the time-out counts from the first time it was seen off.
    bool holds(std::uint16_t timeout, bool on, Millis now, Millis& deadline, bool from_first = false) {
        if (timeout == 0 || on) {
            if (!from_first) seen_off_ = false;
            return false;
        }
        if (!std::exchange(seen_off_, true)) since_ = now;
        deadline = std::min<Millis>(deadline, since_ + timeout);
        return true;
    }
    // How long a line that holds the wait has been off.
    Millis off_for(Millis now) const { return now - since_; }

private:
    bool seen_off_ = false;
    Millis since_ = 0;
};

// A line that held a wait, with its time-out, as the time-out ended the wait.
struct HeldLine {
    std::string_view name;
    bool holds;
    const OffLine& line;
    Millis timeout;
};

// The line whose time-out ran out, for the transfer journal; none when the
// wait's own end came first.
std::optional<LineTimeout> late_line(std::initializer_list<HeldLine> lines, Millis now, std::uint64_t bytes) {
    for (const HeldLine& held : lines)
        if (held.holds && held.line.off_for(now) >= held.timeout)
            return LineTimeout{held.name, held.line.off_for(now), bytes};
    return std::nullopt;
}

}  // namespace

struct SerialChannel::State {
    LineSettings settings;
    Direction direction = Direction::input;
    std::unique_ptr<SerialDevice> device;
    bool suspended = false;
    // The port could not be taken back after a command: every use is a line error.
    bool lost = false;

    // Bytes taken from the device's ring, not yet read.
    std::string inbox;
    std::size_t inbox_at = 0;
    std::optional<char> kept;
    bool end_seen = false;

    int column = 0;
    bool last_was_cr = false;
    // Bytes written and encoded, not yet handed to the transmitter, from
    // batch_at on (what is before it was handed over).
    std::string batch;
    std::size_t batch_at = 0;
    // The line read_line gave last.
    std::string line;
    // Bytes went to the line since the last drain.
    bool sent_since_drain = false;
    // A write was left before all its bytes were handed over (F1 while the
    // line would not take them, a time-out): the other side must not take
    // what it got for a whole file.
    bool cut = false;
    // The closing CTRL+Z is in the transmitter: a close that was left goes
    // on without a second one.
    bool end_mark_queued = false;

    std::size_t inbox_left() const { return inbox.size() - inbox_at; }
};

SerialChannel::SerialChannel(SerialPorts& ports, Events& events, Keyboard& keyboard)
    : ports_(ports), events_(events), keyboard_(keyboard) {}
SerialChannel::~SerialChannel() = default;

void SerialChannel::open_serial(std::string_view settings_text, Direction direction) {
    int port = settings_port(settings_text);
    if (state_) throw Failure{ErrorCode::file_already_open};
    auto state = std::make_unique<State>();
    state->settings = parse_settings(settings_text);
    state->direction = direction;
    state->device = ports_.device_for(port);
    state->device->open(state->settings);
    if (!line_parameters_usable(state->settings)) {
        state->device->close();
        throw Failure{ErrorCode::bad_file_name};
    }
    state->device->start();
    state_ = std::move(state);
    if (!open_lines_up()) {
        state_->device->close();
        state_.reset();
        throw Failure{ErrorCode::device_timeout};
    }
}

bool SerialChannel::is_open() const { return state_ != nullptr; }

SerialChannel::State& SerialChannel::usable() {
    if (!state_ || state_->suspended) throw Failure{ErrorCode::bad_file_name_or_number};
    if (state_->lost) throw Failure{ErrorCode::device_io_error};
    return *state_;
}

// DSR and DCD, when watched, must both be on within the open time-out, each
// counted from the moment it was first seen off. CTS is not awaited here.
bool SerialChannel::open_lines_up() {
    const LineSettings& settings = state_->settings;
    SerialDevice& device = *state_->device;
    std::optional<LineWatch> watch;
    OffLine dsr, dcd;
    for (;;) {
        const ModemLines lines = device.modem_lines();
        const Millis now = events_.now();
        Millis deadline = forever;
        const bool dsr_holds = dsr.holds(settings.dsr_timeout ? settings.open_timeout : 0, lines.dsr, now, deadline, true);
        const bool dcd_holds = dcd.holds(settings.dcd_timeout ? settings.open_timeout : 0, lines.dcd, now, deadline, true);
        if (!dsr_holds && !dcd_holds) return true;
        if (now >= deadline) {
            tally_.timeout = late_line({{"DSR", dsr_holds, dsr, settings.open_timeout},
                                        {"DCD", dcd_holds, dcd, settings.open_timeout}},
                                       now, tally_.bytes);
            return false;
        }
        if (!watch) watch.emplace(device);
        wait_until(deadline);
    }
}

void SerialChannel::report_errors() {
    ReceiveErrors errors = state_->device->take_errors();
    if (errors.line_error) throw Failure{ErrorCode::device_io_error};
    if (errors.overflow) throw Failure{ErrorCode::buffer_overflow};
}

// Until the inbox holds a byte. No time-out, but F1 and F2 end the wait, and a
// device that went away ends it with a line error instead of a wait for ever.
// The receiver's errors are looked at whenever the inbox is refilled: the
// bytes already in it came before them, and the bytes just taken stay for the
// reads after the report.
void SerialChannel::wait_for_input() {
    State& s = *state_;
    if (s.inbox_left() > 0) return;
    s.inbox.resize(inbox_block);
    s.inbox_at = 0;
    for (;;) {
        std::size_t count = s.device->read(s.inbox.data(), inbox_block);
        if (count > 0) {
            tally_.bytes += count;
            s.inbox.resize(count);
            report_errors();
            return;
        }
        if (s.device->hung_up()) {
            s.inbox.clear();
            throw Failure{ErrorCode::device_io_error};
        }
        report_errors();
        step_boundary(keyboard_);
        // What was written goes out before the program waits for an answer.
        if (s.batch_at < s.batch.size()) finish_write(hand_over());
        wait_until(forever);
    }
}

// One byte, or nothing at the end of the data (CTRL+Z in ASCII mode).
std::optional<char> SerialChannel::read_byte() {
    State& s = usable();
    if (s.kept) return std::exchange(s.kept, std::nullopt);
    if (s.end_seen) return std::nullopt;
    wait_for_input();
    char byte = s.inbox[s.inbox_at++];
    if (s.settings.ascii && byte == ctrl_z) {
        s.end_seen = true;
        return std::nullopt;
    }
    return byte;
}

// The bytes of the inbox up to the next one that read_line must look at on
// its own: CR, LF, NUL, and CTRL+Z in ASCII mode.
std::string_view SerialChannel::plain_run() {
    State& s = *state_;
    const std::string_view rest = std::string_view(s.inbox).substr(s.inbox_at);
    const std::size_t length = plain_run_length(rest, s.settings.ascii);
    s.inbox_at += length;
    return rest.substr(0, length);
}

std::string SerialChannel::read_bytes(std::size_t count) {
    State& s = usable();
    std::string bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        if (s.kept) {
            bytes += *std::exchange(s.kept, std::nullopt);
            continue;
        }
        if (s.end_seen) throw Failure{ErrorCode::input_past_end};
        wait_for_input();
        std::string_view block(s.inbox.data() + s.inbox_at, std::min(count - bytes.size(), s.inbox_left()));
        if (s.settings.ascii) {
            if (std::size_t end = block.find(ctrl_z); end != std::string_view::npos) {
                s.inbox_at += end + 1;
                s.end_seen = true;
                throw Failure{ErrorCode::input_past_end};
            }
        }
        bytes += block;
        s.inbox_at += block.size();
    }
    return bytes;
}

std::size_t SerialChannel::bytes_waiting() {
    State& s = usable();
    return s.device->received() + s.inbox_left() + (s.kept ? 1 : 0);
}

bool SerialChannel::at_end() {
    State& s = usable();
    if (!s.settings.ascii) return bytes_waiting() == 0;
    if (s.end_seen) return true;
    if (s.kept) return false;
    s.kept = read_byte();
    return !s.kept;
}

const std::string& SerialChannel::read_line() {
    std::optional<char> byte = read_byte();
    if (!byte) throw Failure{ErrorCode::input_past_end};
    // One buffer for every line, so that a line costs no allocation.
    std::string& line = state_->line;
    line.clear();
    while (byte && *byte != '\r') {
        if (*byte == '\n') {
            line += '\n';
            byte = read_byte();
            // LF then CR is not a line end: both stay in the line.
            if (byte && *byte == '\r') {
                line += '\r';
                byte = read_byte();
            }
            continue;
        }
        if (*byte != '\0') line += *byte;
        // Most bytes need no look of their own: they go into the line at once.
        line += plain_run();
        byte = read_byte();
    }
    return line;
}

// The bytes that text becomes on the line, by the text rules, after out.
void SerialChannel::encode(std::string_view text, std::string& out) {
    State& s = *state_;
    const LineSettings& settings = s.settings;
    if (text.empty()) return;
    if (settings.explicit_binary || (!settings.ascii && !settings.lf_after_cr)) {
        // Every character goes out as it is.
        s.last_was_cr = text.back() == '\r';
        out += text;
        return;
    }
    for (std::size_t at = 0; at < text.size();) {
        if (settings.ascii) {
            // Printable characters go out as they are, a column each.
            std::size_t run = at;
            while (run < text.size() && static_cast<unsigned char>(text[run]) >= 32) ++run;
            if (run > at) {
                out.append(text, at, run - at);
                s.column += static_cast<int>(run - at);
                s.last_was_cr = false;
                at = run;
                continue;
            }
        }
        char c = text[at++];
        bool after_cr = std::exchange(s.last_was_cr, c == '\r');
        if (!settings.ascii) {
            out += c;
            if (c == '\r' && settings.lf_after_cr) out += '\n';
        } else if (c == '\t') {
            do {
                out += ' ';
                ++s.column;
            } while (s.column % 8 != 0);
        } else if (c == '\r') {
            out += '\r';
            if (settings.lf_after_cr) out += '\n';
            s.column = 0;
        } else if (c == '\n') {
            if (!after_cr) out += '\n';
        } else if (c == '\b') {
            out += c;
            s.column = std::max(0, s.column - 1);
        } else {
            out += c;
        }
    }
}

void SerialChannel::write_text(std::string_view text) {
    State& s = usable();
    encode(text, s.batch);
    hand_over_when_due();
}

void SerialChannel::finish_write(LineWait wait) {
    switch (wait) {
    case LineWait::ready: return;
    case LineWait::timed_out: throw Failure{ErrorCode::device_timeout};
    case LineWait::hung_up: throw Failure{ErrorCode::device_io_error};
    }
}

// The text and its CR go to the transmitter together.
void SerialChannel::write_line(std::string_view text) {
    State& s = usable();
    encode(text, s.batch);
    encode("\r", s.batch);
    hand_over_when_due();
}

// While the transmitter is busy, what is written is gathered into batches,
// each handed over with one look at the device instead of one a line; a
// transmitter that has run dry gets every byte at once, so the line never
// waits for the batch. The channel hands over what it holds before it waits
// for anything else, and at close.
void SerialChannel::hand_over_when_due() {
    State& s = *state_;
    if (s.batch.size() - s.batch_at < batch_size && s.device->transmit_pending() > 0) return;
    finish_write(hand_over());
}

// Hands the batch to the transmit ring as room comes, each block waiting for
// the watched modem lines with their time-outs. Whatever ends it, what was
// not handed over is dropped with the write it belongs to.
SerialChannel::LineWait SerialChannel::hand_over(Millis give_up_at) {
    State& s = *state_;
    SerialDevice& device = *s.device;
    if (s.batch_at == s.batch.size()) return LineWait::ready;
    s.cut = true;
    // Until a write takes less than it was given, the ring is taken to have
    // room: the write itself finds out, and the wait for room comes after.
    bool room_known = true;
    LineWait wait = LineWait::ready;
    while (s.batch_at < s.batch.size()) {
        wait = wait_on_line([&] { return std::exchange(room_known, false) || device.transmit_room() > 0; },
                            give_up_at);
        if (wait != LineWait::ready) break;
        std::size_t taken = device.write(std::string_view(s.batch).substr(s.batch_at));
        tally_.bytes += taken;
        s.batch_at += taken;
        s.sent_since_drain = s.sent_since_drain || taken > 0;
    }
    s.batch.clear();
    s.batch_at = 0;
    if (wait == LineWait::ready) s.cut = false;
    return wait;
}

// Waits until ready() holds with every watched line on. A watched line still
// off when its time-out has run out since it was seen off is a time-out, and
// so is give_up_at. Otherwise the wait lasts as long as the line takes,
// minutes if the other side pauses, and F1 or F2 is what ends it.
template <class Ready>
SerialChannel::LineWait SerialChannel::wait_on_line(Ready ready, Millis give_up_at) {
    const LineSettings& settings = state_->settings;
    SerialDevice& device = *state_->device;
    std::optional<LineWatch> watch;
    OffLine cts, dsr, dcd;
    for (;;) {
        if (device.hung_up()) return LineWait::hung_up;
        const ModemLines lines = device.modem_lines();
        const Millis now = events_.now();
        Millis deadline = give_up_at;
        // Each line is looked at, so that each one's time-out starts when it goes off.
        const bool cts_holds = cts.holds(settings.cts_timeout, lines.cts, now, deadline);
        const bool dsr_holds = dsr.holds(settings.dsr_timeout, lines.dsr, now, deadline);
        const bool dcd_holds = dcd.holds(settings.dcd_timeout, lines.dcd, now, deadline);
        const bool all_on = !cts_holds && !dsr_holds && !dcd_holds;
        if (all_on && ready()) return LineWait::ready;
        if (now >= deadline) {
            if (auto late = late_line({{"CTS", cts_holds, cts, settings.cts_timeout},
                                       {"DSR", dsr_holds, dsr, settings.dsr_timeout},
                                       {"DCD", dcd_holds, dcd, settings.dcd_timeout}},
                                      now, tally_.bytes))
                tally_.timeout = late;
            return LineWait::timed_out;
        }
        // A wait with an end of its own runs while F1 is being acted on.
        if (give_up_at == forever) step_boundary(keyboard_);
        if (!all_on && !watch) watch.emplace(device);
        wait_until(deadline);
    }
}

// Until everything written has left the line: ready, or what ended the wait.
SerialChannel::LineWait SerialChannel::drain(Millis give_up_at) {
    SerialDevice& device = *state_->device;
    if (!state_->sent_since_drain) return LineWait::ready;
    LineWait wait = wait_on_line([&] { return device.transmit_pending() == 0; }, give_up_at);
    if (wait != LineWait::ready) return wait;
    let_last_bytes_leave(events_, state_->settings, [this](Millis until) { wait_until(until); });
    state_->sent_since_drain = false;
    return wait;
}

void SerialChannel::close_channel(bool quiet) {
    if (!state_) return;
    State& s = *state_;
    LineWait last = LineWait::ready;
    // A quiet close follows F1, F2 or a failure already reported: what is
    // queued gets a moment, then is given up with the rest of the operation.
    // After a cut write, no CTRL+Z tells the other side that its file is whole.
    const Millis give_up_at = quiet ? events_.now() + quiet_close_ms : forever;
    if (!s.suspended && !s.lost) {
        last = hand_over(give_up_at);
        if (last == LineWait::ready && s.settings.ascii && s.direction == Direction::output && !s.end_mark_queued &&
            !(quiet && s.cut)) {
            s.batch += ctrl_z;
            last = hand_over(give_up_at);
            s.end_mark_queued = last == LineWait::ready;
        }
        if (last == LineWait::ready) last = drain(give_up_at);
    }
    s.device->close();
    state_.reset();
    if (quiet) return;
    finish_write(last);
}

void SerialChannel::suspend_ports() {
    if (!state_ || state_->suspended || state_->lost) return;
    // The command's own writes come after the channel's; a line that will
    // not take them is the command's to meet.
    if (hand_over() == LineWait::ready) drain();
    State& s = *state_;
    s.device->suspend();
    s.suspended = true;
    s.inbox.clear();
    s.inbox_at = 0;
    s.kept.reset();
}

void SerialChannel::show_before_waits(std::function<void()> show) { show_ = std::move(show); }

void SerialChannel::wait_until(Millis deadline) {
    if (show_) show_();
    events_.wait_until(deadline);
}

void SerialChannel::resume_ports() {
    if (!state_ || !state_->suspended) return;
    State& s = *state_;
    s.suspended = false;
    if (!s.device->resume()) {
        s.lost = true;
        return;
    }
    s.column = 0;
    s.last_was_cr = false;
    // A line that stays off is not reported here: the next write reports it
    // with its own time-out.
    open_lines_up();
}

PortWriter SerialChannel::writer_for(int port) {
    if (state_ && state_->settings.port == port) {
        State& s = *state_;
        if (s.lost || !s.suspended || !s.device->resume()) throw Failure{ErrorCode::device_io_error};
        return PortWriter(s.device.get(), nullptr, events_, s.settings);
    }
    // Every line is watched, as the command watches them.
    LineSettings settings;
    settings.port = port;
    settings.dcd_timeout = settings.cts_timeout;
    settings.line_as_left = true;
    std::unique_ptr<SerialDevice> device = ports_.device_for(port);
    device->open(settings);
    device->start();
    return PortWriter(nullptr, std::move(device), events_, settings);
}
