/*
 * Plays a server on a loopback socket for a single client. The constructor listens before it
 * starts the thread, so a test can connect at once; serve then accepts, greets, reads and answers
 * until the connection ends or the destructor wakes it. What the client sent and the client's
 * handle are shared with the test's thread under mutex_, and changed_ signals new input or the
 * close. Both threads send through send_raw.
 */
#include "tests/support/telnet_peer.h"

#include <chrono>
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace {

#ifdef _WIN32
// Windows has no such flag; zero lets send_all make the same call on both systems.
constexpr int MSG_NOSIGNAL = 0;
constexpr int SHUT_RDWR = SD_BOTH;
using Length = int;
#else
using Length = std::size_t;
#endif
// The system's own type for a socket.
auto native(Socket socket) { return static_cast<decltype(::socket(AF_INET, SOCK_STREAM, 0))>(socket); }

using namespace std::chrono_literals;
using namespace std::string_literals;
constexpr auto patience = 5s;

// One send may take only part of the bytes, so the rest is tried again; after a failure the
// remainder is dropped without a report.
void send_all(Socket socket, std::string_view bytes) {
    while (!bytes.empty()) {
        auto sent = ::send(native(socket), bytes.data(), static_cast<Length>(bytes.size()), MSG_NOSIGNAL);
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

std::string command(unsigned char code, std::string_view value) {
    std::string out;
    TelnetCodec::com_port_command(code, value, out);
    return out;
}

}  // namespace

TelnetPeer::TelnetPeer(Behaviour behaviour) : behaviour_(behaviour) {
    // First: on Windows, it starts the sockets.
    const bool can_stop = !stop_.open();
    listener_ = static_cast<Socket>(::socket(AF_INET, SOCK_STREAM, 0));
    // The port stays 0 here, so bind lets the system choose a free one, and getsockname then tells
    // which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(native(listener_), reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(native(listener_), 4);
    ::getsockname(native(listener_), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Without a working stop_ the thread could not be woken for the join, so none is started.
    if (!can_stop) return;
    thread_ = std::thread(&TelnetPeer::serve, this);
}

TelnetPeer::~TelnetPeer() {
    // The flag is set before the wake, so that serve finds it when its wait returns. The sockets
    // are closed only after the join, because serve uses them until then.
    stopping_ = true;
    stop_.set();
    if (thread_.joinable()) thread_.join();
    if (client_ != no_socket) close_socket(client_);
    close_socket(listener_);
}

std::string TelnetPeer::name() const {
    return (behaviour_.telnet ? "rfc2217://127.0.0.1:" : "tcp://127.0.0.1:") + std::to_string(port_);
}

void TelnetPeer::serve() {
    const auto incoming = stop_.wait(listener_, true, false, -1);
    if (stopping_ || !incoming || !incoming->readable) return;
    const auto client = static_cast<Socket>(::accept(native(listener_), nullptr, nullptr));
    if (client == no_socket) return;
    {
        std::lock_guard lock(mutex_);
        client_ = client;
    }
    if (behaviour_.close_at_once) {
        if (behaviour_.telnet) send_raw("\xff\xfb\x03\xff\xfd\x03\xff\xfd\x00\xff\xfb\x00\xff\xfd\x2c"s);
        send_raw("Port already in use\r\n");
        ::shutdown(native(client), SHUT_RDWR);
        return;
    }
    if (behaviour_.telnet && behaviour_.negotiate) {
        // The s suffix keeps the zero bytes in the text; a plain literal would be cut at the first
        // one.
        std::string hello = "\xff\xfb\x03\xff\xfd\x03\xff\xfb\x01\xff\xfd\x00\xff\xfb\x00"s;
        hello += behaviour_.take_com_port ? "\xff\xfd\x2c"s : "\xff\xfe\x2c"s;
        send_raw(hello);
    }
    char block[4096];
    for (;;) {
        const auto ready = stop_.wait(client, true, false, -1);
        if (stopping_) return;
        if (!ready || !ready->readable) continue;
        const long got = recv_bytes(client, block, sizeof block);
        if (got == socket_busy) continue;
        std::vector<ComPortNotice> commands;
        {
            std::lock_guard lock(mutex_);
            if (got <= 0) {
                closed_ = true;
                changed_.notify_all();
                return;
            }
            std::string bytes(block, static_cast<std::size_t>(got));
            if (!behaviour_.telnet) {
                data_ += bytes;
            } else {
                // Tested before decoding, so the block that brings the first data byte is still
                // added whole, with whatever follows that byte.
                if (data_.empty()) opening_ += bytes;
                std::string ignored;
                // After decoding, the data stands at the front of the block and kept is its
                // length; the commands are collected apart.
                std::size_t kept = reader_.decode(bytes.data(), bytes.size(), ignored, commands);
                data_.append(bytes, 0, kept);
                commands_.insert(commands_.end(), commands.begin(), commands.end());
            }
            changed_.notify_all();
        }
        // Called after the lock is released: the answers go through send_raw, which takes mutex_
        // itself and would deadlock under it.
        if (behaviour_.negotiate) on_commands(commands);
    }
}

// Answers the line's parameters with their values, and the modem-state mask
// with the lines, as device servers do.
void TelnetPeer::on_commands(const std::vector<ComPortNotice>& commands) {
    for (const ComPortNotice& asked : commands) {
        if (asked.command >= 1 && asked.command <= 4 && behaviour_.answer_settings) {
            std::string value = asked.value;
            // A query (0) is answered with the line as it runs: 9600 bauds, 8 bits, no parity, 1 stop bit.
            if (value.find_first_not_of('\0') == std::string::npos)
                value = asked.command == 1 ? "\x00\x00\x25\x80"s : asked.command == 2 ? "\x08"s : "\x01"s;
            // A fixed parity answer replaces both the value asked for and the default given to a
            // query.
            if (asked.command == 3 && behaviour_.parity_answer >= 0)
                value = std::string(1, static_cast<char>(behaviour_.parity_answer));
            // An answer carries the command's code plus 100, so parity, 3, is answered as 103.
            send_raw(command(static_cast<unsigned char>(asked.command + 100), value));
        }
        if (asked.command == 12 && behaviour_.answer_settings)
            send_raw(behaviour_.before_purge + command(112, asked.value) + behaviour_.after_purge);
        if (asked.command == 11 && behaviour_.modem_state >= 0)
            notify_modem(static_cast<unsigned char>(behaviour_.modem_state));
    }
}

std::string TelnetPeer::data() const {
    std::lock_guard lock(mutex_);
    return data_;
}

std::vector<ComPortNotice> TelnetPeer::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::string TelnetPeer::opening() const {
    std::lock_guard lock(mutex_);
    return opening_;
}

bool TelnetPeer::wait_for_data(std::size_t count) const {
    std::unique_lock lock(mutex_);
    // The count covers all data since the connection began: after 5 bytes, waiting for 5 more
    // means asking for 10. Data already there returns true at once.
    return changed_.wait_for(lock, patience, [&] { return data_.size() >= count; });
}

bool TelnetPeer::wait_for_close() const {
    std::unique_lock lock(mutex_);
    // A failed read sets closed_ as well as an orderly end does.
    return changed_.wait_for(lock, patience, [&] { return closed_; });
}

void TelnetPeer::send_data(std::string_view bytes) {
    if (!behaviour_.telnet) {
        send_raw(bytes);
        return;
    }
    std::string doubled;
    for (char c : bytes) {
        doubled += c;
        // Bytes 41 ff 42 go out as 41 ff ff 42, so that the client does not take the ff for the
        // start of a command.
        if (static_cast<unsigned char>(c) == telnet::iac) doubled += c;
    }
    send_raw(doubled);
}

void TelnetPeer::send_raw(std::string_view bytes) {
    Socket client;
    {
        std::lock_guard lock(mutex_);
        // Only the handle is copied under the lock; a send that blocks then does not keep serve
        // from storing input. Before a client is accepted, the bytes are dropped.
        client = client_;
    }
    if (client != no_socket) send_all(client, bytes);
}

void TelnetPeer::notify_modem(unsigned char state) { send_raw(command(107, std::string(1, static_cast<char>(state)))); }

void TelnetPeer::drop() {
    std::lock_guard lock(mutex_);
    // Shut down, not closed: serve may still be waiting on this handle, and the destructor closes
    // it after the join.
    if (client_ != no_socket) ::shutdown(native(client_), SHUT_RDWR);
}
