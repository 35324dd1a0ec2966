#include "platform/journal_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int open_journal(const std::string& path) {
    // Non-blocking, so that a FIFO nobody reads fails instead of freezing the program.
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

bool append_journal_line(const std::string& path, std::string_view header, std::string_view line) {
    const int fd = open_journal(path);
    if (fd < 0) return false;
    // Whoever writes first into an empty journal writes the header, under a
    // lock held for the one write: of two programs starting a journal at once,
    // the one that created the file may not be the first to write in it. Where
    // the system has no such lock, lines are still whole (O_APPEND).
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked < 0 && errno == EINTR);
    struct stat status {};
    const bool empty = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
    std::string text;
    if (empty) text = header;
    text += line;
    ssize_t written;
    do written = ::write(fd, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;  // also gives the lock back
    return written == static_cast<ssize_t>(text.size()) && closed;
}
