#include "tests/support/telnet_peer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
constexpr auto patience = 5s;

void send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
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
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (::pipe(stop_) != 0) return;
    thread_ = std::thread(&TelnetPeer::serve, this);
}

TelnetPeer::~TelnetPeer() {
    if (stop_[1] >= 0) ::close(stop_[1]);
    if (thread_.joinable()) thread_.join();
    if (stop_[0] >= 0) ::close(stop_[0]);
    if (client_ >= 0) ::close(client_);
    ::close(listener_);
}

std::string TelnetPeer::name() const {
    return (behaviour_.telnet ? "rfc2217://127.0.0.1:" : "tcp://127.0.0.1:") + std::to_string(port_);
}

void TelnetPeer::serve() {
    pollfd wait_accept[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(wait_accept, 2, -1) <= 0 || !(wait_accept[0].revents & POLLIN)) return;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    {
        std::lock_guard lock(mutex_);
        client_ = client;
    }
    if (behaviour_.close_at_once) {
        if (behaviour_.telnet) send_raw("\xff\xfb\x03\xff\xfd\x03\xff\xfd\x00\xff\xfb\x00\xff\xfd\x2c"s);
        send_raw("Port already in use\r\n");
        ::shutdown(client, SHUT_RDWR);
        return;
    }
    if (behaviour_.telnet && behaviour_.negotiate) {
        std::string hello = "\xff\xfb\x03\xff\xfd\x03\xff\xfb\x01\xff\xfd\x00\xff\xfb\x00"s;
        hello += behaviour_.take_com_port ? "\xff\xfd\x2c"s : "\xff\xfe\x2c"s;
        send_raw(hello);
    }
    char block[4096];
    for (;;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & (POLLIN | POLLHUP))) return;
        ssize_t got = ::recv(client, block, sizeof block, 0);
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
                if (data_.empty()) opening_ += bytes;
                std::string ignored;
                std::size_t kept = reader_.decode(bytes.data(), bytes.size(), ignored, commands);
                data_.append(bytes, 0, kept);
                commands_.insert(commands_.end(), commands.begin(), commands.end());
            }
            changed_.notify_all();
        }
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
            if (asked.command == 3 && behaviour_.parity_answer >= 0)
                value = std::string(1, static_cast<char>(behaviour_.parity_answer));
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
    return changed_.wait_for(lock, patience, [&] { return data_.size() >= count; });
}

bool TelnetPeer::wait_for_close() const {
    std::unique_lock lock(mutex_);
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
        if (static_cast<unsigned char>(c) == telnet::iac) doubled += c;
    }
    send_raw(doubled);
}

void TelnetPeer::send_raw(std::string_view bytes) {
    int client;
    {
        std::lock_guard lock(mutex_);
        client = client_;
    }
    if (client >= 0) send_all(client, bytes);
}

void TelnetPeer::notify_modem(unsigned char state) { send_raw(command(107, std::string(1, static_cast<char>(state)))); }

void TelnetPeer::drop() {
    std::lock_guard lock(mutex_);
    if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
}
