#pragma once
// The few socket calls of a network port, the same on both systems: a
// non-blocking stream socket and a wait on it that another thread can end.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/error_code.h"
#include "platform/events.h"
#include "platform/network_address.h"

using Socket = std::intptr_t;
constexpr Socket no_socket = -1;

// Sockets can be used: Windows starts them once for the process.
bool sockets_ready();

enum class Connecting { done, pending, failed };

// A non-blocking stream socket for the endpoint's family; no_socket, with
// the failure, when the system gives none.
Socket open_socket(const Endpoint& endpoint, ErrorCode& failure);
// Starts the connection; once the wait found the socket ready,
// finish_connect says how it ended. The failure is set when it failed.
Connecting start_connect(Socket socket, const Endpoint& endpoint, ErrorCode& failure);
Connecting finish_connect(Socket socket, ErrorCode& failure);
// A connect that did not end in time.
ErrorCode connect_timed_out();

// No delay, keep-alive probes and a limit on unacknowledged data: a lost
// server is found out.
void tune_socket(Socket socket);
// The connection's round trip, when the system measures it.
std::optional<Millis> round_trip(Socket socket);
// The bytes sent the server has not acknowledged yet (0 when unknown).
std::size_t unacknowledged_bytes(Socket socket);

// What went or came; socket_busy when nothing can go or come now,
// socket_lost when the connection is gone. recv_bytes gives 0 when the
// server closed. Neither blocks.
constexpr long socket_busy = -1;
constexpr long socket_lost = -2;
long send_bytes(Socket socket, const char* bytes, std::size_t count);
long recv_bytes(Socket socket, char* into, std::size_t room);
// Sending ended, then the socket closed.
void close_socket(Socket socket);

// A wake-up that ends the wait of the thread that owns a socket.
class SocketWake {
public:
    SocketWake() = default;
    SocketWake(const SocketWake&) = delete;
    SocketWake& operator=(const SocketWake&) = delete;
    ~SocketWake() { close(); }

    std::optional<ErrorCode> open();
    void close();
    // From any thread; nothing when closed.
    void set();

    struct Ready {
        bool readable = false;  // data, the end of the connection or its failure
        bool writable = false;
    };
    // Until the socket is ready as asked, the wake-up is set (and is cleared
    // here) or timeout_ms pass (-1: no limit). With nothing asked the socket
    // is not watched. Nothing when the wait failed (a signal).
    std::optional<Ready> wait(Socket socket, bool read, bool write, int timeout_ms);

private:
    Socket handle_ = no_socket;
};
