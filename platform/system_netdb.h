#pragma once
// getaddrinfo and its statuses, from the header of either system.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#endif
