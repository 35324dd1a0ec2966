#include "platform/disk_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/dos_name.h"
#include "platform/error_code.h"

namespace {

// Reads and writes go through one block, whatever the size of the file.
constexpr std::size_t block_size = 16384;
constexpr char ctrl_z = 26;
// CR, LF, NUL and CTRL+Z: the bytes a line is not simply made of.
constexpr std::string_view special_bytes{"\r\n\0\x1a", 4};

}  // namespace

DiskFile DiskFile::open(std::string_view dos_name, Mode mode) {
    const std::string path = host_path(dos_name);
    const int flags = (mode == Mode::read ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC) | O_CLOEXEC;
    int fd = -1;
    do fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw Failure{error_code_for_path(errno, path)};
    // A directory opens for reading on Linux; it is no file to read lines from.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw Failure{error_code_for_errno(EISDIR)};
    }
    return DiskFile(fd, mode);
}

DiskFile::DiskFile(DiskFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      mode_(other.mode_),
      buffer_(std::move(other.buffer_)),
      position_(other.position_),
      data_ended_(other.data_ended_) {}

DiskFile& DiskFile::operator=(DiskFile&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        mode_ = other.mode_;
        buffer_ = std::move(other.buffer_);
        position_ = other.position_;
        data_ended_ = other.data_ended_;
    }
    return *this;
}

DiskFile::~DiskFile() { release(); }

void DiskFile::release() {
    if (fd_ < 0) return;
    if (mode_ == Mode::write) write_out();
    ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

std::optional<char> DiskFile::peek() {
    if (data_ended_) return std::nullopt;
    if (position_ == buffer_.size()) {
        buffer_.resize(block_size);
        ssize_t count = -1;
        do count = ::read(fd_, buffer_.data(), block_size);
        while (count < 0 && errno == EINTR);
        const int error = errno;
        buffer_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        position_ = 0;
        if (count < 0) throw Failure{error_code_for_errno(error)};
        if (count == 0) data_ended_ = true;
    }
    if (data_ended_ || buffer_[position_] == ctrl_z) {
        // The file stays at its end: nothing after a CTRL+Z is ever read.
        data_ended_ = true;
        return std::nullopt;
    }
    return buffer_[position_];
}

bool DiskFile::at_end() { return !peek().has_value(); }

std::string DiskFile::read_line() {
    if (at_end()) throw Failure{ErrorCode::input_past_end};
    std::string line;
    bool after_lf = false;
    while (const auto c = peek()) {
        // The bytes up to the next one with a rule of its own go in at once.
        const std::size_t run_end = std::min(buffer_.size(), buffer_.find_first_of(special_bytes, position_));
        if (run_end > position_) {
            line.append(buffer_, position_, run_end - position_);
            position_ = run_end;
            after_lf = false;
            continue;
        }
        ++position_;
        if (*c == '\r' && !after_lf) {
            if (peek() == '\n') ++position_;
            return line;
        }
        if (*c == '\0') continue;
        line.push_back(*c);
        // An LF not ending a line is text, and so is a CR that follows it.
        after_lf = *c == '\n';
    }
    return line;
}

void DiskFile::write_text(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() < block_size) return;
    if (const int error = write_out(); error != 0) throw Failure{error_code_for_errno(error)};
}

void DiskFile::write_line(std::string_view bytes) {
    write_text(bytes);
    write_text("\r\n");
}

int DiskFile::write_out() {
    std::size_t done = 0;
    int error = 0;
    while (done < buffer_.size()) {
        const ssize_t count = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            error = count < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    // What could not be written is given up, so that a full disk is reported
    // once and not again at every later write.
    buffer_.clear();
    return error;
}

void DiskFile::close() {
    if (fd_ < 0) return;
    int error = mode_ == Mode::write ? write_out() : 0;
    if (::close(fd_) != 0 && error == 0 && errno != EINTR) error = errno;
    fd_ = -1;
    buffer_.clear();
    if (error != 0) throw Failure{error_code_for_errno(error)};
}
