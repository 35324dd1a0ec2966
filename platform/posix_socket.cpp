/*
 * Implements non-blocking TCP sockets on Linux, plus an eventfd that lets another thread interrupt
 * a wait on one of them. A connection begins with open_socket and start_connect; when that leaves
 * it pending, finish_connect collects the outcome once the socket has become writable. Transfers
 * never block: they return a byte count, socket_busy or socket_lost, and SocketWake::wait is where
 * a caller sleeps until the next attempt is worthwhile.
 */
#include "platform/socket.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The address buffer is read below through a sockaddr pointer, so it must have room for any
// address family the system can return.
static_assert(sizeof(Endpoint::address) >= sizeof(sockaddr_storage));

// A connection that has not been acknowledged for this long, or that stays
// silent to the system's keep-alive probes, is lost. A server whose window is
// closed still acknowledges the probes, however long its line keeps it full.
constexpr unsigned user_timeout_ms = 30000;
// By probe count alone, a silent peer would be given up after 10 + 3 * 5 = 25 s. On Linux a
// TCP_USER_TIMEOUT takes over that decision from the count.
constexpr int keepalive_idle_s = 10;
constexpr int keepalive_interval_s = 5;
constexpr int keepalive_probes = 3;

int fd_of(Socket socket) { return static_cast<int>(socket); }

ErrorCode connect_failure(int error) {
    switch (error) {
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ETIMEDOUT:
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
    case ECONNRESET: return ErrorCode::device_unavailable;
    default: return error_code_for_errno(error);
    }
}

Connecting connecting(int error, ErrorCode& failure) {
    if (error == 0) return Connecting::done;
    // An interrupted connect goes on in the background, so EINTR is as pending as EINPROGRESS;
    // calling connect again would not restart it.
    if (error == EINPROGRESS || error == EINTR) return Connecting::pending;
    failure = connect_failure(error);
    return Connecting::failed;
}

void set_option(int fd, int level, int name, int value) { setsockopt(fd, level, name, &value, sizeof value); }

long transferred(ssize_t count) {
    if (count >= 0) return static_cast<long>(count);
    // Reads errno, so nothing may run between the system call and this function.
    return errno == EAGAIN || errno == EINTR ? socket_busy : socket_lost;
}

}  // namespace

bool sockets_ready() { return true; }

Socket open_socket(const Endpoint& endpoint, ErrorCode& failure) {
    const auto* address = reinterpret_cast<const sockaddr*>(endpoint.address);
    // Non-blocking from birth, so that connect returns at once; close-on-exec, so that a child
    // program does not inherit the connection and hold it open.
    int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) failure = connect_failure(errno);
    return fd < 0 ? no_socket : fd;
}

Connecting start_connect(Socket socket, const Endpoint& endpoint, ErrorCode& failure) {
    const auto* address = reinterpret_cast<const sockaddr*>(endpoint.address);
    if (::connect(fd_of(socket), address, static_cast<socklen_t>(endpoint.length)) == 0) return Connecting::done;
    return connecting(errno, failure);
}

Connecting finish_connect(Socket socket, ErrorCode& failure) {
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR gives the result of the background connect and clears it. It is also 0 while the
    // attempt is still running, so call this only after the socket has polled writable.
    if (getsockopt(fd_of(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    return connecting(error, failure);
}

ErrorCode connect_timed_out() { return connect_failure(ETIMEDOUT); }

void tune_socket(Socket socket) {
    const int fd = fd_of(socket);
    // Serial bytes go as soon as they are written, not when a segment is full.
    set_option(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    set_option(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    set_option(fd, IPPROTO_TCP, TCP_KEEPIDLE, keepalive_idle_s);
    set_option(fd, IPPROTO_TCP, TCP_KEEPINTVL, keepalive_interval_s);
    set_option(fd, IPPROTO_TCP, TCP_KEEPCNT, keepalive_probes);
    set_option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(user_timeout_ms));
}

std::optional<Millis> round_trip(Socket socket) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd_of(socket), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
    // The kernel gives microseconds: 1500 becomes 1, and anything under 1000 becomes 0.
    return static_cast<Millis>(info.tcpi_rtt / 1000);
}

std::size_t unacknowledged_bytes(Socket socket) {
    int queued = 0;
    // On Linux SIOCOUTQ counts both bytes not yet sent and bytes sent but not acknowledged.
    if (ioctl(fd_of(socket), SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    return static_cast<std::size_t>(queued);
}

long send_bytes(Socket socket, const char* bytes, std::size_t count) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process.
    return transferred(::send(fd_of(socket), bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT));
}

long recv_bytes(Socket socket, char* into, std::size_t room) {
    // A result of 0 for a non-zero room passes through unchanged: the peer has closed its side.
    return transferred(::recv(fd_of(socket), into, room, MSG_DONTWAIT));
}

void close_socket(Socket socket) {
    ::shutdown(fd_of(socket), SHUT_WR);
    ::close(fd_of(socket));
}

std::optional<ErrorCode> SocketWake::open() {
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return error_code_for_errno(errno);
    handle_ = fd;
    return std::nullopt;
}

void SocketWake::close() {
    if (handle_ != no_socket) ::close(fd_of(handle_));
    handle_ = no_socket;
}

void SocketWake::set() {
    std::uint64_t one = 1;
    if (handle_ == no_socket || ::write(fd_of(handle_), &one, sizeof one) < 0) return;  // the counter is already set
}

std::optional<SocketWake::Ready> SocketWake::wait(Socket socket, bool read, bool write, int timeout_ms) {
    const short wanted = static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
    // poll skips a negative descriptor. With nothing wanted, the socket is left out entirely,
    // since a hang-up is reported even when not asked for and would end every wait at once.
    pollfd fds[2] = {{fd_of(handle_), POLLIN, 0}, {wanted == 0 ? -1 : fd_of(socket), wanted, 0}};
    if (poll(fds, 2, timeout_ms) < 0) return std::nullopt;  // EINTR
    if (fds[0].revents & POLLIN) {
        std::uint64_t count;
        // Reading resets the eventfd to zero, so several set() calls before this point count as
        // one wake-up, and the next wait can sleep again.
        if (::read(fd_of(handle_), &count, sizeof count) < 0) return std::nullopt;
    }
    // Hang-up and error count as readable, even if only writing was asked for, so that the next
    // recv_bytes finds out what happened.
    return Ready{(fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0, (fds[1].revents & POLLOUT) != 0};
}
