/*
 * Wraps one POSIX descriptor that a HostFile owns alone: open() obtains it, a move hands it over
 * and leaves -1 behind, and close() or the destructor gives it back. Reads and writes start again
 * when a signal interrupts them. The destructor ignores close errors, so a writer that must hear
 * of them calls close() first.
 */
#include "platform/host_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/dos_name.h"
#include "platform/error_code.h"

HostFile HostFile::open(const std::string& path, Mode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::read: flags |= O_RDONLY; break;
    case Mode::read_now: flags |= O_RDONLY | O_NONBLOCK; break;
    case Mode::write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    }
    int fd = -1;
    do fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw Failure{error_code_for_path(errno, path)};
    // Takes ownership before the directory check, so that the throw below closes the descriptor.
    // Opening a directory for reading succeeds, and only fstat tells it from a file.
    HostFile file(fd);
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) throw Failure{error_code_for_errno(EISDIR)};
    return file;
}

HostFile::HostFile(HostFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

HostFile::~HostFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t HostFile::read(char* block, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(fd_, block, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        // Nothing there yet, on a file opened to read only what is there.
        if (errno == EAGAIN) return 0;
        if (errno != EINTR) throw Failure{error_code_for_errno(errno)};
    }
}

void HostFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        // A write may be partial: with 10 bytes offered and 4 taken, the next pass offers the last
        // 6. A count of zero sets no errno and ends as ENOSPC instead of looping.
        if (count <= 0) throw Failure{error_code_for_errno(count < 0 ? errno : ENOSPC)};
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void HostFile::close() {
    if (fd_ < 0) return;
    // fd_ becomes -1 before the result is known, so the destructor can't close the same number
    // again after a failure.
    const int result = ::close(std::exchange(fd_, -1));
    if (result != 0 && errno != EINTR) throw Failure{error_code_for_errno(errno)};
}

std::uint64_t HostFile::size() const {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
}

bool HostFile::is_same_file(const std::string& path) const {
    struct stat mine {};
    struct stat other {};
    // Inode numbers are unique only within one device, so both must match.
    return ::fstat(fd_, &mine) == 0 && ::stat(path.c_str(), &other) == 0 && mine.st_dev == other.st_dev &&
           mine.st_ino == other.st_ino;
}

bool is_directory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void remove_plain_file(const std::string& path) {
    // lstat does not follow a symbolic link, so a link is left alone too.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}
