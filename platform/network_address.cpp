/*
 * Splits a network port name into scheme, host and port, and turns the host into socket addresses
 * through getaddrinfo. network_address() works on the text alone; SystemResolver::resolve() takes
 * such an address and gives the endpoints in the order the system lists them. Lookup errors go
 * through resolver_failure() and leave as Failure.
 */
#include "platform/network_address.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "platform/socket.h"
#include "platform/system_netdb.h"

namespace {

constexpr std::array<std::pair<std::string_view, NetworkKind>, 2> schemes{{
    {"rfc2217://", NetworkKind::rfc2217}, {"tcp://", NetworkKind::raw_tcp}}};

unsigned port_number(std::string_view text) {
    unsigned port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The digits must reach the end of the text: "23x" stops early and gives 0, as do an empty
    // text and 65536.
    if (error != std::errc{} || end != text.data() + text.size() || port == 0 || port > 65535) return 0;
    return port;
}

}  // namespace

std::optional<NetworkAddress> network_address(std::string_view name) {
    auto scheme = std::find_if(schemes.begin(), schemes.end(), [&](auto& s) { return name.starts_with(s.first); });
    if (scheme == schemes.end()) return std::nullopt;
    // Port 0 from the start makes each early return below report an unusable address.
    NetworkAddress address{scheme->second, {}, 0};
    std::string_view rest = name.substr(scheme->first.size());
    std::size_t colon;
    if (rest.starts_with('[')) {
        std::size_t close = rest.find(']');
        // For "[::1]:23" the bracket closes at 4 and the colon must stand at 5, leaving "23" as
        // the port.
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return address;
        address.host = rest.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = rest.rfind(':');
        if (colon == std::string_view::npos) return address;
        address.host = rest.substr(0, colon);
        // An IPv6 address needs its brackets, or its last group would be the port.
        if (address.host.find(':') != std::string::npos) address.host.clear();
    }
    if (address.host.empty()) return address;
    address.port = port_number(rest.substr(colon + 1));
    return address;
}

ErrorCode resolver_failure(int status, [[maybe_unused]] int error_number) {
    switch (status) {
    case EAI_MEMORY: return ErrorCode::out_of_memory;
#ifdef EAI_SYSTEM  // Windows has no such status
    // This status means that the real cause is in errno.
    case EAI_SYSTEM: return error_code_for_errno(error_number);
#endif
    default: return ErrorCode::device_unavailable;  // unknown, no address, no answer from the name service
    }
}

std::vector<Endpoint> SystemResolver::resolve(const NetworkAddress& address) {
    if (!sockets_ready()) throw Failure{ErrorCode::device_unavailable};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is already digits, so no service name is looked up.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (int status = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); status != 0)
        throw Failure{resolver_failure(status, errno)};
    // Frees the list on every way out, including a throw while the vector grows.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, freeaddrinfo);
    std::vector<Endpoint> endpoints;
    for (addrinfo* at = found; at; at = at->ai_next) {
        Endpoint endpoint;
        // Copied by value, because the list is freed on return.
        std::memcpy(&endpoint.address, at->ai_addr, at->ai_addrlen);
        endpoint.length = at->ai_addrlen;
        endpoints.push_back(endpoint);
    }
    return endpoints;
}
