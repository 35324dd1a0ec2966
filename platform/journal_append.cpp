#include "platform/journal_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int open_journal(const std::string& path, int flags) {
    // Non-blocking, so that a FIFO nobody reads fails instead of freezing the program.
    flags |= O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
    int fd;
    do fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

bool append_journal_line(const std::string& path, std::string_view header, std::string_view line) {
    std::string text;
    int fd = open_journal(path, 0);
    if (fd < 0 && errno == ENOENT) {
        // Exclusive creation: of two programs starting a journal at once, only
        // the one that made the file writes the header.
        fd = open_journal(path, O_CREAT | O_EXCL);
        if (fd >= 0)
            text = header;
        else if (errno == EEXIST)
            fd = open_journal(path, 0);
    }
    if (fd < 0) return false;
    text += line;
    ssize_t written;
    do written = ::write(fd, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    return written == static_cast<ssize_t>(text.size()) && closed;
}
