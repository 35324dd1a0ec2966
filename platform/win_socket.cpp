// Winsock's sockets, non-blocking; the waits are WSAPoll's, the wake-up a
// datagram a loopback socket sends itself.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <algorithm>

#include "platform/socket.h"

namespace {

// The address bytes are used as a sockaddr, so they must have room for an address of whichever
// family.
static_assert(sizeof(Endpoint::address) >= sizeof(sockaddr_storage));

// A connection whose data stays unacknowledged this long is lost; so is one
// that stays silent to the keep-alive probes.
constexpr DWORD max_retransmission_s = 30;
constexpr int tcp_maxrt = 5;  // TCP_MAXRT, which mingw's headers lack
// Probes start after 10 seconds without traffic and, while unanswered, are repeated every 5
// seconds.
constexpr ULONG keepalive_idle_ms = 10000;
constexpr ULONG keepalive_interval_ms = 5000;

SOCKET handle_of(Socket socket) { return static_cast<SOCKET>(socket); }

ErrorCode connect_failure(int error) {
    switch (error) {
    case WSAEMFILE:
    case WSAENOBUFS: return ErrorCode::too_many_files;
    default: return ErrorCode::device_unavailable;  // refused, unreachable, timed out, reset
    }
}

// A non-blocking connect normally answers WSAEWOULDBLOCK, which means under way, not failed.
// failure is written only when the result is failed.
Connecting connecting(int error, ErrorCode& failure) {
    if (error == 0) return Connecting::done;
    if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS || error == WSAEINTR) return Connecting::pending;
    failure = connect_failure(error);
    return Connecting::failed;
}

// Must come straight after the send or receive, before another Winsock call replaces the last
// error. A count of 0 is passed on as it is; from a stream receive it means the other side has
// closed.
long transferred(int count) {
    if (count != SOCKET_ERROR) return count;
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR ? socket_busy : socket_lost;
}

bool make_nonblocking(SOCKET socket) {
    u_long on = 1;
    return ioctlsocket(socket, FIONBIO, &on) == 0;
}

}  // namespace

// Winsock serves a process once started; it stays started until the end.
bool sockets_ready() {
    // Runs at the first call only, even with several threads calling; a failed start is remembered
    // and not tried again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

Socket open_socket(const Endpoint& endpoint, ErrorCode& failure) {
    if (!sockets_ready()) {
        failure = ErrorCode::device_unavailable;
        return no_socket;
    }
    const auto* address = reinterpret_cast<const sockaddr*>(endpoint.address);
    // The family comes from the endpoint itself. The handle is not inherited, or a child process
    // could hold the connection open after we close it.
    SOCKET socket = WSASocketW(address->sa_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        failure = connect_failure(WSAGetLastError());
        return no_socket;
    }
    if (!make_nonblocking(socket)) {
        // The error is read before closesocket(), which may replace it.
        failure = connect_failure(WSAGetLastError());
        closesocket(socket);
        return no_socket;
    }
    return static_cast<Socket>(socket);
}

Connecting start_connect(Socket socket, const Endpoint& endpoint, ErrorCode& failure) {
    const auto* address = reinterpret_cast<const sockaddr*>(endpoint.address);
    if (::connect(handle_of(socket), address, static_cast<int>(endpoint.length)) == 0) return Connecting::done;
    return connecting(WSAGetLastError(), failure);
}

// An error of 0 counts as done, so this belongs after the connect has ended, not while it is still
// pending.
Connecting finish_connect(Socket socket, ErrorCode& failure) {
    int error = 0;
    int length = sizeof error;
    if (getsockopt(handle_of(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        error = WSAGetLastError();
    return connecting(error, failure);
}

ErrorCode connect_timed_out() { return connect_failure(WSAETIMEDOUT); }

void tune_socket(Socket socket) {
    const SOCKET handle = handle_of(socket);
    // Serial bytes go as soon as they are written, not when a segment is full.
    BOOL on = TRUE;
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    tcp_keepalive keepalive{1, keepalive_idle_ms, keepalive_interval_ms};
    DWORD returned = 0;
    WSAIoctl(handle, SIO_KEEPALIVE_VALS, &keepalive, sizeof keepalive, nullptr, 0, &returned, nullptr, nullptr);
    // In seconds, unlike the keep-alive times above, which are in milliseconds.
    DWORD limit = max_retransmission_s;
    setsockopt(handle, IPPROTO_TCP, tcp_maxrt, reinterpret_cast<const char*>(&limit), sizeof limit);
}

// Neither is measured here: a raw server gets the longest wait to say it is
// busy, and the bytes handed over count as gone.
std::optional<Millis> round_trip(Socket) { return std::nullopt; }

std::size_t unacknowledged_bytes(Socket) { return 0; }

long send_bytes(Socket socket, const char* bytes, std::size_t count) {
    // Winsock takes an int, so one call is capped at 1 GiB; the count returned tells the caller
    // what is left to send.
    return transferred(::send(handle_of(socket), bytes, static_cast<int>(std::min<std::size_t>(count, 1 << 30)), 0));
}

long recv_bytes(Socket socket, char* into, std::size_t room) {
    return transferred(::recv(handle_of(socket), into, static_cast<int>(std::min<std::size_t>(room, 1 << 30)), 0));
}

void close_socket(Socket socket) {
    ::shutdown(handle_of(socket), SD_SEND);
    closesocket(handle_of(socket));
}

std::optional<ErrorCode> SocketWake::open() {
    if (!sockets_ready()) return ErrorCode::device_unavailable;
    SOCKET socket = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) return connect_failure(WSAGetLastError());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    // Port 0 lets the system choose a free port, getsockname() reads it back into the same
    // address, and connecting the socket to it makes it its own peer. A plain send() then reaches
    // it.
    if (bind(socket, any, length) != 0 || getsockname(socket, any, &length) != 0 ||
        ::connect(socket, any, length) != 0 || !make_nonblocking(socket)) {
        const int error = WSAGetLastError();
        closesocket(socket);
        return connect_failure(error);
    }
    handle_ = static_cast<Socket>(socket);
    return std::nullopt;
}

// Can be called again, or without an open socket, since the handle is reset each time.
void SocketWake::close() {
    if (handle_ != no_socket) closesocket(handle_of(handle_));
    handle_ = no_socket;
}

void SocketWake::set() {
    // A full queue is a wake-up already on its way.
    if (handle_ != no_socket) ::send(handle_of(handle_), "", 1, 0);
}

std::optional<SocketWake::Ready> SocketWake::wait(Socket socket, bool read, bool write, int timeout_ms) {
    const SHORT wanted = static_cast<SHORT>((read ? POLLRDNORM : 0) | (write ? POLLWRNORM : 0));
    WSAPOLLFD fds[2] = {{handle_of(handle_), POLLRDNORM, 0}, {handle_of(socket), wanted, 0}};
    // With nothing wanted, only the wake-up socket is polled and the caller's socket is left out.
    if (WSAPoll(fds, wanted == 0 ? 1 : 2, timeout_ms) == SOCKET_ERROR) return std::nullopt;
    if (fds[0].revents & POLLRDNORM) {
        char scrap[64];
        // Takes every queued datagram, so several set() calls end one wait, not one wait each. The
        // socket is non-blocking, so the loop stops when the queue is empty.
        while (::recv(handle_of(handle_), scrap, sizeof scrap, 0) > 0) {
        }
    }
    if (wanted == 0) return Ready{};
    // A hang-up or an error counts as readable, so that the caller's next receive finds out. A
    // time-out or a bare wake-up gives false for both.
    return Ready{(fds[1].revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0, (fds[1].revents & POLLWRNORM) != 0};
}
