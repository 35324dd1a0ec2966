#include "platform/port_output.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "platform/dos_name.h"
#include "platform/error_code.h"

PortOutput PortOutput::open(const std::string& path) {
    int fd = -1;
    do fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENXIO || errno == ENODEV) throw Failure{ErrorCode::device_unavailable};
        throw Failure{error_code_for_path(errno, path)};
    }
    return PortOutput(fd);
}

PortOutput::PortOutput(PortOutput&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PortOutput::~PortOutput() {
    if (fd_ >= 0) ::close(fd_);
}

bool PortOutput::lines_on() const {
    int lines = 0;
    // A pseudo-terminal or a plain file has no modem lines: a null-modem cable.
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) return true;
    const int wanted = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;
    return (lines & wanted) == wanted;
}

std::size_t PortOutput::write_some(std::string_view bytes) {
    if (bytes.empty() || !lines_on()) return 0;
    for (;;) {
        const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        throw Failure{error_code_for_errno(errno)};
    }
}

void PortOutput::wait_for_room(int milliseconds) {
    // While a modem line is off there is nothing to wait on but time: the line
    // is looked at again when the wait is over.
    pollfd port{fd_, POLLOUT, 0};
    if (lines_on()) ::poll(&port, 1, milliseconds);
    else ::poll(nullptr, 0, milliseconds);
}

void PortOutput::drain() {
    if (::isatty(fd_)) ::tcdrain(fd_);
}
