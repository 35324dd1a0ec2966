#pragma once
// A serial port on the network as a SerialDevice: a device server's line
// reached through RFC 2217 (telnet with the com-port option: the line's
// settings and modem lines travel with the data) or through a raw TCP
// connection (the bytes alone: a null-modem cable with every line on).
//
// As for a tty, a small I/O thread owns the connection: it connects, blocks in
// poll() on the socket and a wake-up descriptor, fills the receive ring,
// empties the transmit ring and notifies Events of every change. It wakes on
// a timer only while the server still holds bytes we sent, so an idle open
// port costs nothing. The opening's waits (the connection, the server's
// negotiation and answers) watch the keyboard: F1 and F2 end them.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com_port_option.h"
#include "platform/device_rings.h"
#include "platform/error_code.h"
#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/line_pace.h"
#include "platform/network_address.h"
#include "platform/serial_device.h"
#include "platform/socket.h"
#include "platform/telnet_codec.h"

class NetworkDevice : public SerialDevice {
public:
    NetworkDevice(NetworkAddress address, Events& events, Keyboard& keyboard, HostResolver& resolver);
    ~NetworkDevice() override;
    NetworkDevice(const NetworkDevice&) = delete;
    NetworkDevice& operator=(const NetworkDevice&) = delete;

    // Connects and, on an rfc2217:// port, negotiates and sets the server's
    // line. Throws Failure: device_unavailable (68) when the name is no
    // address, the host is unknown, refuses or does not answer, or the server
    // refuses the com-port option; file_already_open (55) when the server
    // serves another client (it closes at once, or never negotiates);
    // out_of_memory (7). F1 and F2 end the waits (Abandon, ShowHelp).
    void open(const LineSettings& settings) override;
    void start() override;
    void close() override;
    // The connection stays; RTS goes off and the rings are emptied.
    void suspend() override;
    bool resume() override;

    std::size_t read(char* out, std::size_t max) override;
    std::size_t received() const override;
    ReceiveErrors take_errors() override;

    std::size_t write(std::string_view bytes) override;
    std::size_t transmit_room() const override;
    std::size_t transmit_pending() const override;

    ModemLines modem_lines() const override;
    // The server reports its lines as they change: nothing is looked at here,
    // watched or not.
    void watch_lines(bool) override {}
    bool hung_up() const override { return hung_up_; }

    // The server's line as it last reported it (rfc2217:// only).
    ComPortLine line() const;

private:
    enum class Phase { connecting, connected, failed };

    void fail_open(ErrorCode code);
    template <class Done>
    bool wait_for(Done done, Millis deadline);
    void negotiate_line();
    void send_control(std::string bytes);
    void stop_thread();
    void wake();
    bool telnet() const { return address_.kind == NetworkKind::rfc2217; }
    bool held() const;  // with the rings held

    // The I/O thread.
    void run();
    std::optional<ErrorCode> connect_to_host();
    void receive_from_server();
    void transmit_to_server();
    bool sent_well(long count);
    void look_at_socket_queue();
    void hang_up();

    const NetworkAddress address_;
    Events& events_;
    Keyboard& keyboard_;
    HostResolver& resolver_;
    LineSettings settings_;
    Socket socket_ = no_socket;  // the I/O thread's while it runs
    SocketWake wake_;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> hung_up_ = false;

    // Only the I/O thread touches these.
    TelnetCodec codec_{true};
    std::string outbox_;  // bytes for the server, as they go on the connection
    std::size_t outbox_sent_ = 0;
    bool unacknowledged_ = false;  // sent since the server last had everything
    std::vector<ComPortNotice> notices_;
    std::string replies_;

    // The opening's waits and the program's questions take the lock from const members.
    mutable DeviceRings rings_;  // its lock guards what follows
    Phase phase_ = Phase::connecting;
    Millis busy_wait_ = 0;  // how long a raw server has to say it is busy
    ErrorCode failure_ = ErrorCode::device_unavailable;
    OptionState com_port_ = OptionState::want_yes;
    ComPortLine line_;
    std::string control_;  // telnet commands the program asked for, not yet in the outbox
    bool started_ = false;
    bool purge_awaited_ = false;  // the server's purge asked, its answer not come yet
    // Counts the times the program emptied the rings, so that the thread
    // drops what it was moving when one was emptied under it.
    std::uint64_t clears_ = 0;
    std::size_t in_flight_ = 0;  // taken from the ring, not yet acknowledged by the server
    LinePace pace_;              // what the server's line takes (rfc2217:// only)
};

// The network port a port's name stands for; nothing when the name is a
// device of the machine.
std::unique_ptr<SerialDevice> network_port(std::string_view name, Events& events, Keyboard& keyboard,
                                           HostResolver& resolver);
