#pragma once
// The far end of a pseudo-terminal pair, for the tests and the benchmark that
// run the real device: the program opens the slave (NAVETTE_COM1 names it),
// the peer plays the controller or the other PC on the master.
//
//   PtyPeer peer;                                 // a fresh pair
//   ScopedEnv com1("NAVETTE_COM1", peer.path());
//   peer.send("N10\r");                           // all of it, blocking
//   peer.receive(4);                              // what came, up to 4 bytes
//   peer.close_master();                          // the peer hangs up
// Header only: the benchmark uses it without the test framework.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <unistd.h>

class PtyPeer {
public:
    // Aborts the program when the system gives no pair: nothing can run then.
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& path() const { return path_; }
    int master() const { return master_; }

    // Writes every byte, waiting while the pair is full; false once the
    // master cannot be written any more.
    bool send(std::string_view bytes);
    // What arrived, until count bytes came or nothing came for quiet_ms.
    std::string receive(std::size_t count, int quiet_ms = 10000);
    // Reads and counts up to count bytes without keeping them, in blocks as
    // large as a read gives, until nothing came for quiet_ms.
    std::size_t discard(std::size_t count, int quiet_ms = 10000);
    void close_master();

private:
    // Reads up to count bytes, giving each block to take.
    template <class Take>
    std::size_t read_up_to(std::size_t count, int quiet_ms, Take take);

    int master_ = -1;
    std::string path_;
};

inline PtyPeer::PtyPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        std::perror("pseudo-terminal");
        std::abort();
    }
    path_ = ptsname(master_);
}

inline PtyPeer::~PtyPeer() { close_master(); }

inline void PtyPeer::close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

inline bool PtyPeer::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(master_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

template <class Take>
std::size_t PtyPeer::read_up_to(std::size_t count, int quiet_ms, Take take) {
    constexpr std::size_t block_size = 65536;
    std::string block(block_size, '\0');
    std::size_t got = 0;
    while (got < count) {
        pollfd in{master_, POLLIN, 0};
        const int ready = ::poll(&in, 1, quiet_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t read = ::read(master_, block.data(), std::min(block_size, count - got));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) break;
        take(block.data(), static_cast<std::size_t>(read));
        got += static_cast<std::size_t>(read);
    }
    return got;
}

inline std::string PtyPeer::receive(std::size_t count, int quiet_ms) {
    std::string bytes;
    read_up_to(count, quiet_ms, [&](const char* block, std::size_t size) { bytes.append(block, size); });
    return bytes;
}

inline std::size_t PtyPeer::discard(std::size_t count, int quiet_ms) {
    return read_up_to(count, quiet_ms, [](const char*, std::size_t) {});
}
