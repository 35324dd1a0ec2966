#include "platform/disk_file.h"

#include <algorithm>
#include <utility>

#include "platform/dos_name.h"
#include "platform/error_code.h"
#include "platform/line_scan.h"
#include "platform/sha256.h"

namespace {

// Reads and writes go through one block, whatever the size of the file.
constexpr std::size_t block_size = 16384;
constexpr char ctrl_z = 26;

}  // namespace

DiskFile DiskFile::open(std::string_view dos_name, Mode mode) {
    const HostFile::Mode host_mode = mode == Mode::read ? HostFile::Mode::read : HostFile::Mode::write;
    return DiskFile(HostFile::open(host_path(dos_name), host_mode), mode);
}

DiskFile::DiskFile(DiskFile&& other) noexcept
    : file_(std::move(other.file_)),
      mode_(other.mode_),
      buffer_(std::move(other.buffer_)),
      position_(other.position_),
      data_ended_(other.data_ended_),
      digest_(other.digest_),
      digested_(other.digested_) {}

DiskFile& DiskFile::operator=(DiskFile&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::move(other.file_);
        mode_ = other.mode_;
        buffer_ = std::move(other.buffer_);
        position_ = other.position_;
        line_ = std::move(other.line_);
        data_ended_ = other.data_ended_;
        digest_ = other.digest_;
        digested_ = other.digested_;
    }
    return *this;
}

DiskFile::~DiskFile() { release(); }

void DiskFile::release() {
    if (!file_.is_open()) return;
    if (mode_ == Mode::write) write_out();
    // Closed without reporting, as the destructor promises: close() reports.
    HostFile closing = std::move(file_);
    buffer_.clear();
}

std::optional<char> DiskFile::peek() {
    if (data_ended_) return std::nullopt;
    if (position_ == buffer_.size()) {
        digest_taken();
        buffer_.resize(block_size);
        position_ = 0;
        std::size_t count = 0;
        try {
            count = file_.read(buffer_.data(), block_size);
        } catch (const Failure&) {
            buffer_.clear();
            throw;
        }
        buffer_.resize(count);
        digested_ = 0;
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

const std::string& DiskFile::read_line() {
    if (at_end()) throw Failure{ErrorCode::input_past_end};
    std::string& line = line_;
    line.clear();
    bool after_lf = false;
    while (const auto c = peek()) {
        // The bytes up to the next one with a rule of its own go in at once.
        const std::size_t run_end = position_ + plain_run_length(std::string_view(buffer_).substr(position_), true);
        if (run_end > position_) {
            line.append(buffer_, position_, run_end - position_);
            position_ = run_end;
            after_lf = false;
            continue;
        }
        ++position_;
        if (*c == '\r' && !after_lf) {
            if (peek() == '\n') ++position_;
            digest_taken();
            return line;
        }
        if (*c == '\0') continue;
        line.push_back(*c);
        // An LF not ending a line is text, and so is a CR that follows it.
        after_lf = *c == '\n';
    }
    digest_taken();
    return line;
}

void DiskFile::digest_taken() {
    if (digest_ != nullptr && position_ > digested_)
        digest_->add(std::string_view(buffer_).substr(digested_, position_ - digested_));
    digested_ = position_;
}

void DiskFile::write_text(std::string_view bytes) {
    if (digest_ != nullptr) digest_->add(bytes);
    buffer_.append(bytes);
    if (buffer_.size() < block_size) return;
    if (const auto failure = write_out()) throw Failure{*failure};
}

void DiskFile::write_line(std::string_view bytes) {
    write_text(bytes);
    write_text("\r\n");
}

std::optional<ErrorCode> DiskFile::write_out() {
    std::optional<ErrorCode> failure;
    try {
        file_.write(buffer_);
    } catch (const Failure& write_failure) {
        failure = write_failure.code;
    }
    // What could not be written is given up, so that a full disk is reported
    // once and not again at every later write.
    buffer_.clear();
    return failure;
}

void DiskFile::close() {
    if (!file_.is_open()) return;
    const std::optional<ErrorCode> write_failure = mode_ == Mode::write ? write_out() : std::nullopt;
    buffer_.clear();
    // A failed write is the failure to report, even when closing fails too.
    try {
        file_.close();
    } catch (const Failure&) {
        if (!write_failure) throw;
    }
    if (write_failure) throw Failure{*write_failure};
}
