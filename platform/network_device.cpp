#include "platform/network_device.h"

#include "platform/retry_timer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// How long a host has to accept the connection.
constexpr Millis connect_limit = 5000;
// How long an rfc2217:// server has to take the com-port option once connected.
constexpr Millis negotiation_limit = 3000;
// How long the server has to answer the line's settings; some answers never
// come (a stop size it cannot do): the line is then used as asked.
constexpr Millis answer_limit = 1000;
// A raw server that serves another client closes a new connection at once:
// its word comes one round trip after the connection is made. One that has
// not closed within a few round trips (this many, and within the bounds
// below) is taken to be ours.
constexpr Millis busy_round_trips = 3;
constexpr Millis shortest_busy_wait = 20;
constexpr Millis longest_busy_wait = 200;
// How often the bytes the server has not acknowledged yet are looked at
// while there are some: nothing else tells when the last of them has gone.
constexpr int queue_watch_ms = 10;
constexpr std::size_t block_size = 16384;
// The transmit ring of a network port, whatever the settings ask for: its
// bytes go to the server's buffers, not to a line of its own speed, and
// through a ring the size of a UART's they would go a few hundred at a time,
// each hand-over costing more than its bytes.
constexpr std::size_t network_transmit_ring = 65536;
}  // namespace

NetworkDevice::NetworkDevice(NetworkAddress address, Events& events, Keyboard& keyboard, HostResolver& resolver)
    : address_(std::move(address)), events_(events), keyboard_(keyboard), resolver_(resolver),
      rings_(events, [this] { wake(); }) {}

NetworkDevice::~NetworkDevice() { close(); }

void NetworkDevice::open(const LineSettings& settings) {
    settings_ = settings;
    if (address_.port == 0) throw Failure{ErrorCode::device_unavailable};
    if (!rings_.make(settings.receive_buffer, std::max(settings.transmit_buffer, network_transmit_ring)))
        throw Failure{ErrorCode::out_of_memory};
    {
        auto rings = rings_.hold();
        phase_ = Phase::connecting;
        com_port_ = OptionState::want_yes;
        line_ = {};
        started_ = false;
        purge_awaited_ = false;
        in_flight_ = 0;
        control_.clear();
    }
    codec_ = TelnetCodec{true};
    outbox_.clear();
    outbox_sent_ = 0;
    unacknowledged_ = false;
    if (telnet()) outbox_ = codec_.opening();
    hung_up_ = false;
    stopping_ = false;
    if (auto failure = wake_.open()) fail_open(*failure);
    thread_ = std::thread(&NetworkDevice::run, this);

    // The thread gives up on a host that does not answer; the wait here only
    // has to be ended by the operator.
    std::optional<ErrorCode> failure;
    Millis busy_wait = longest_busy_wait;
    wait_for([&] {
        if (phase_ == Phase::failed) failure = failure_;
        busy_wait = busy_wait_;
        return phase_ != Phase::connecting;
    }, forever);
    if (failure) fail_open(*failure);
    if (telnet()) {
        negotiate_line();
    } else if (wait_for([&] { return hung_up_.load(); }, events_.now() + busy_wait)) {
        fail_open(ErrorCode::file_already_open);
    }
}

// The com-port option taken, then the line set and its answers awaited.
void NetworkDevice::negotiate_line() {
    OptionState com_port = OptionState::want_yes;
    const bool taken = wait_for([&] {
        com_port = com_port_;
        return com_port != OptionState::want_yes || hung_up_;
    }, events_.now() + negotiation_limit);
    // A server that takes the connection but never negotiates serves someone else.
    if (!taken || hung_up_) fail_open(ErrorCode::file_already_open);
    // Without the option the line could be neither set nor watched.
    if (com_port != OptionState::yes) fail_open(ErrorCode::device_unavailable);
    if (!settings_.line_as_left) {
        auto rings = rings_.hold();
        purge_awaited_ = true;
    }
    send_control(com_port_opening(settings_));
    wait_for([&] { return (line_.answered() && (line_.purged || settings_.line_as_left)) || hung_up_; },
             events_.now() + answer_limit);
    // The busy message comes after the negotiation.
    if (hung_up_) fail_open(ErrorCode::file_already_open);
}

void NetworkDevice::fail_open(ErrorCode code) {
    close();
    throw Failure{code};
}

// Until done() holds (under the lock) or the deadline passes: false then. A
// pending F1 or F2 ends the wait by its exception; the device's owner drops
// it, which closes the connection.
template <class Done>
bool NetworkDevice::wait_for(Done done, Millis deadline) {
    for (;;) {
        {
            auto rings = rings_.hold();
            if (done()) return true;
        }
        if (events_.now() >= deadline) return false;
        step_boundary(keyboard_);
        events_.wait_until(deadline);
    }
}

void NetworkDevice::send_control(std::string bytes) {
    {
        auto rings = rings_.hold();
        control_ += bytes;
    }
    wake();
}

// What the receiver held is discarded when the server's purge is answered,
// in the order the bytes came: a peer that answers at once loses nothing.
void NetworkDevice::start() {
    {
        auto rings = rings_.hold();
        started_ = true;
        const unsigned bits = 1 + static_cast<unsigned>(line_.data_bits.value_or(settings_.data_bits)) +
                              (line_.parity.value_or(settings_.parity) == Parity::none ? 0 : 1) +
                              (line_.stop_bits.value_or(settings_.stop_bits) == StopBits::one ? 1 : 2);
        // A line used as left runs at the speed the server answered to the
        // query; when it did not answer, nothing says how fast it is (0).
        pace_ = LinePace{line_.speed.value_or(settings_.line_as_left ? 0 : settings_.speed), bits};
    }
    wake();
}

void NetworkDevice::close() {
    stop_thread();
    if (socket_ != no_socket) {
        // What was asked last goes, and the server drops DTR and RTS on its
        // line unless it is used as left. Whatever the connection cannot
        // take at once is left: closing never waits.
        std::string asked;
        {
            auto rings = rings_.hold();
            asked = std::exchange(control_, {});
        }
        if (telnet() && !hung_up_) {
            outbox_.erase(0, outbox_sent_);
            outbox_ += asked;
            if (!settings_.line_as_left) outbox_ += com_port_closing();
            send_bytes(socket_, outbox_.data(), outbox_.size());
        }
        // Unread bytes would make the system reset the connection and drop
        // what is still on its way to the server.
        char scrap[4096];
        while (recv_bytes(socket_, scrap, sizeof scrap) > 0) {
        }
        close_socket(socket_);
        socket_ = no_socket;
    }
    rings_.free();
    auto rings = rings_.hold();
    started_ = false;
}

void NetworkDevice::suspend() {
    if (telnet()) send_control(com_port_let_go());
    auto rings = rings_.hold();
    started_ = false;
    rings.clear();
    ++clears_;
}

bool NetworkDevice::resume() {
    if (hung_up_ || !thread_.joinable()) return false;
    if (telnet()) {
        {
            auto rings = rings_.hold();
            purge_awaited_ = true;
        }
        send_control(com_port_taken_back(settings_));
    }
    start();
    return true;
}

void NetworkDevice::stop_thread() {
    if (thread_.joinable()) {
        stopping_ = true;
        wake();
        thread_.join();
    }
    wake_.close();
}

void NetworkDevice::wake() { wake_.set(); }

std::size_t NetworkDevice::read(char* out, std::size_t max) { return rings_.read(out, max); }

std::size_t NetworkDevice::received() const { return rings_.received(); }

// The server's line errors count as a UART's: a lost byte is an overflow, a
// framing error or a break a line error, a parity error only with "pe".
ReceiveErrors NetworkDevice::take_errors() {
    auto rings = rings_.hold();
    ReceiveErrors errors = std::exchange(rings.errors(), {});
    errors.overflow = errors.overflow || std::exchange(line_.overrun, false);
    errors.line_error = errors.line_error || std::exchange(line_.framing_or_break, false);
    if (std::exchange(line_.parity_error, false) && settings_.report_parity_errors) errors.line_error = true;
    // A connection that ended is no error of the bytes that came before its
    // end: they are all data, read before the hang-up is reported.
    return errors;
}

std::size_t NetworkDevice::write(std::string_view bytes) { return rings_.write(bytes); }

std::size_t NetworkDevice::transmit_room() const { return rings_.transmit_room(); }

std::size_t NetworkDevice::transmit_pending() const {
    auto rings = rings_.hold();
    return rings.transmit().size() + in_flight_;
}

ModemLines NetworkDevice::modem_lines() const {
    constexpr ModemLines off{false, false, false};
    if (hung_up_) return off;
    // A raw connection is a null-modem cable.
    if (!telnet()) return ModemLines{};
    auto rings = rings_.hold();
    return line_.lines.value_or(off);
}

ComPortLine NetworkDevice::line() const {
    auto rings = rings_.hold();
    return line_;
}

// Watched lines that are off hold the transmitter, as on a tty; so does the
// server's FLOWCONTROL-SUSPEND.
bool NetworkDevice::held() const {
    if (line_.suspended) return true;
    if (!telnet()) return false;
    const ModemLines lines = line_.lines.value_or(ModemLines{false, false, false});
    return (settings_.cts_timeout != 0 && !lines.cts) || (settings_.dsr_timeout != 0 && !lines.dsr) ||
           (settings_.dcd_timeout != 0 && !lines.dcd);
}

void NetworkDevice::run() {
    if (auto failure = connect_to_host()) {
        {
            auto rings = rings_.hold();
            phase_ = Phase::failed;
            failure_ = *failure;
        }
        events_.notify();
        return;
    }
    tune_socket(socket_);
    const Millis trip = round_trip(socket_).value_or(longest_busy_wait);
    {
        auto rings = rings_.hold();
        phase_ = Phase::connected;
        busy_wait_ = std::clamp(busy_round_trips * trip, shortest_busy_wait, longest_busy_wait);
    }
    events_.notify();
    while (!stopping_) {
        bool read = false;
        bool write = false;
        int pace_wait = -1;
        {
            auto rings = rings_.hold();
            if (!control_.empty()) {
                outbox_ += control_;
                control_.clear();
            }
            read = !rings.receive().full();
            bool data = started_ && !rings.transmit().empty() && !held();
            // The server's line has taken all it was given for now: the
            // thread comes back when it has room for a byte.
            if (data && telnet() && outbox_sent_ == outbox_.size() && pace_.allowance(events_.now()) == 0) {
                data = false;
                pace_wait = pace_.wait_ms();
            }
            write = outbox_sent_ < outbox_.size() || data;
        }
        const bool watching_queue = unacknowledged_ && !write;
        const int timeout = hung_up_ ? -1 : shortest_wait({watching_queue ? queue_watch_ms : -1, pace_wait});
        // A lost connection is not polled again: it would report POLLHUP for ever.
        const auto got = wake_.wait(socket_, read && !hung_up_, write && !hung_up_, timeout);
        if (!got) continue;
        if (stopping_ || hung_up_) continue;
        if (got->readable) receive_from_server();
        if (got->writable && !hung_up_) transmit_to_server();
        if (!hung_up_ && unacknowledged_) look_at_socket_queue();
    }
}

std::optional<ErrorCode> NetworkDevice::connect_to_host() {
    std::vector<Endpoint> endpoints;
    try {
        endpoints = resolver_.resolve(address_);
    } catch (const Failure& failure) {
        return failure.code;
    }
    const Millis deadline = events_.now() + connect_limit;
    ErrorCode failure = ErrorCode::device_unavailable;
    for (const Endpoint& endpoint : endpoints) {
        Socket socket = open_socket(endpoint, failure);
        if (socket == no_socket) continue;
        Connecting state = start_connect(socket, endpoint, failure);
        while (state == Connecting::pending) {
            const Millis left = deadline - events_.now();
            if (left <= 0) {
                failure = connect_timed_out();
                state = Connecting::failed;
                break;
            }
            const auto ready = wake_.wait(socket, false, true, static_cast<int>(left));
            if (stopping_) {
                close_socket(socket);
                return ErrorCode::device_unavailable;
            }
            if (!ready || (!ready->readable && !ready->writable)) continue;
            state = finish_connect(socket, failure);
        }
        if (state == Connecting::done) {
            socket_ = socket;
            return std::nullopt;
        }
        close_socket(socket);
    }
    return failure;
}

void NetworkDevice::receive_from_server() {
    std::pair<char*, std::size_t> room;
    std::uint64_t clears;
    {
        auto rings = rings_.hold();
        room = rings.receive().back_room();
        clears = clears_;
    }
    if (room.second == 0) return;  // full: the thread does not ask for more then
    const long count = recv_bytes(socket_, room.first, room.second);
    if (count == 0 || count == socket_lost) {
        hang_up();  // the server closed, or the connection was reset or timed out
        return;
    }
    if (count < 0) return;
    std::size_t kept = static_cast<std::size_t>(count);
    if (telnet()) {
        notices_.clear();
        replies_.clear();
        kept = codec_.decode(room.first, kept, replies_, notices_);
        outbox_ += replies_;
    }
    bool changed;
    {
        auto rings = rings_.hold();
        bool was_empty = rings.receive().empty();
        for (const ComPortNotice& notice : notices_) {
            take_notice(notice, line_);
            // What came before the purge's answer was held by the server
            // before the line was set up.
            if (notice.command == com_port::from_server + com_port::purge_data && std::exchange(purge_awaited_, false)) {
                const char* after = room.first + notice.data_before;
                kept -= notice.data_before;
                rings.receive().clear();
                ++clears_;
                clears = clears_;
                // The ring is empty: the bytes after the answer move to its start.
                room = rings.receive().back_room();
                std::memmove(room.first, after, kept);
            }
        }
        // The ring emptied during the read: the room read into is gone.
        if (clears == clears_) rings.receive().commit(kept);
        const OptionState com_port = telnet() ? codec_.local(telnet::com_port) : OptionState::no;
        // The program waits only for a ring that was empty, the line's state
        // and the negotiation.
        changed = (was_empty && kept > 0) || !notices_.empty() || com_port != com_port_;
        com_port_ = com_port;
    }
    if (changed) events_.notify();
}

void NetworkDevice::transmit_to_server() {
    if (outbox_sent_ == outbox_.size()) {
        outbox_.clear();
        outbox_sent_ = 0;
        std::string_view chunk;
        std::uint64_t clears;
        {
            auto rings = rings_.hold();
            if (started_ && !held()) {
                chunk = rings.transmit().front().substr(0, block_size);
                if (telnet()) chunk = chunk.substr(0, pace_.allowance(events_.now()));
            }
            clears = clears_;
        }
        if (chunk.empty()) return;
        if (!telnet()) {
            // The bytes go as they are, straight from the ring: only this
            // thread takes from it, the program only adds behind.
            const long written = send_bytes(socket_, chunk.data(), chunk.size());
            if (!sent_well(written)) return;
            bool waited_on;
            {
                auto rings = rings_.hold();
                waited_on = rings.sent(clears == clears_ ? static_cast<std::size_t>(written) : 0);
            }
            if (waited_on) events_.notify();
            return;
        }
        codec_.encode(chunk, outbox_);
        bool waited_on;
        {
            auto rings = rings_.hold();
            pace_.spent(chunk.size());
            // Emptied meanwhile, the ring holds none of these bytes any more.
            waited_on = rings.sent(clears == clears_ ? chunk.size() : 0);
            if (clears != clears_) outbox_.clear();
            in_flight_ = outbox_.size();
        }
        if (waited_on) events_.notify();
    }
    const long written = send_bytes(socket_, outbox_.data() + outbox_sent_, outbox_.size() - outbox_sent_);
    if (!sent_well(written)) return;
    outbox_sent_ += static_cast<std::size_t>(written);
}

// False when nothing went: the connection full, or lost.
bool NetworkDevice::sent_well(long count) {
    if (count >= 0) {
        unacknowledged_ = true;
        return true;
    }
    if (count == socket_lost) hang_up();
    return false;
}

// What the program still counts as on its way once everything is handed
// over: the bytes the server has not acknowledged yet. While more is to be
// handed over, the program waits on the ring, not on this.
void NetworkDevice::look_at_socket_queue() {
    if (outbox_sent_ < outbox_.size()) return;
    {
        auto rings = rings_.hold();
        if (started_ && !rings.transmit().empty() && !held()) return;
    }
    const std::size_t queued = unacknowledged_bytes(socket_);
    unacknowledged_ = queued > 0;
    bool emptied;
    {
        auto rings = rings_.hold();
        if (in_flight_ == queued) return;
        in_flight_ = queued;
        emptied = in_flight_ == 0 && rings.transmit().empty();
    }
    if (emptied) events_.notify();
}

void NetworkDevice::hang_up() {
    hung_up_ = true;
    events_.notify();
}

std::unique_ptr<SerialDevice> network_port(std::string_view name, Events& events, Keyboard& keyboard,
                                           HostResolver& resolver) {
    auto address = network_address(name);
    if (!address) return nullptr;
    return std::make_unique<NetworkDevice>(*address, events, keyboard, resolver);
}
