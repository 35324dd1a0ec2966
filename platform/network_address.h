#pragma once
// Network serial ports: the names that stand for them ("rfc2217://HOST:PORT",
// "tcp://HOST:PORT"; HOST a name, an IPv4 address or a bracketed IPv6 one) and
// the look-up of their host.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_code.h"

enum class NetworkKind {
    rfc2217,  // telnet with the com-port option: the server's serial line is set from here
    raw_tcp,  // the bytes as they are: a null-modem cable
};

struct NetworkAddress {
    NetworkKind kind = NetworkKind::raw_tcp;
    std::string host;  // without the brackets of an IPv6 address
    unsigned port = 0;  // 0: the name was not a usable address
    friend bool operator==(const NetworkAddress&, const NetworkAddress&) = default;
};

// Nothing when the name is no network name (a device path). A network name
// that cannot be read (no port, a port past 65535, an empty host) comes back
// with port 0.
std::optional<NetworkAddress> network_address(std::string_view name);

// A socket address of the system's (a sockaddr_in or sockaddr_in6).
struct Endpoint {
    alignas(8) unsigned char address[128]{};
    std::size_t length = 0;
};

// Looks a host up. Throws Failure: device_unavailable (68) when the name is
// unknown or cannot be looked up, out_of_memory (7).
class HostResolver {
public:
    virtual ~HostResolver() = default;
    virtual std::vector<Endpoint> resolve(const NetworkAddress& address) = 0;
};

// The system's resolver (getaddrinfo).
class SystemResolver : public HostResolver {
public:
    std::vector<Endpoint> resolve(const NetworkAddress& address) override;
};

// What getaddrinfo's status means for the program.
ErrorCode resolver_failure(int status, int error_number);
