#pragma once
// A disk file named the way the operator types it (DOS names, drive letters),
// read and written in blocks so that any size costs constant memory.
// Text rules: a line ends in CR, an LF right after that CR belongs to the line
// end, NUL bytes are dropped, and a CTRL+Z or the physical end ends the data.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error_code.h"
#include "platform/host_file.h"

class Sha256;

class DiskFile {
public:
    enum class Mode { read, write };

    // Throws Failure: bad_file_name_or_number for an empty name, bad_file_name
    // for a name DOS cannot hold, and the host's failure otherwise
    // (file_not_found, path_not_found, permission_denied, disk_full, ...).
    static DiskFile open(std::string_view dos_name, Mode mode);

    DiskFile(DiskFile&& other) noexcept;
    DiskFile& operator=(DiskFile&& other) noexcept;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
    // Closes without reporting; call close() to learn of a failed last write.
    ~DiskFile();

    // Read mode: no byte left, or the next byte is CTRL+Z.
    bool at_end();
    // The next line without its end, valid until the next read; throws
    // Failure{input_past_end} when at the end.
    const std::string& read_line();

    // Write mode: the bytes as they are, and the bytes then CR LF.
    void write_text(std::string_view bytes);
    void write_line(std::string_view bytes);

    // Flushes and closes; throws Failure when the last data cannot be written.
    void close();
    bool is_open() const { return file_.is_open(); }

    // From now on every byte written, or taken by the reads, goes to the
    // digest as well; nullptr stops it. The digest must outlive the tap.
    void tap(Sha256* digest) { digest_ = digest; }

private:
    DiskFile(HostFile file, Mode mode) : file_(std::move(file)), mode_(mode) {}
    // The next byte of the data without taking it; none at the data's end.
    std::optional<char> peek();
    // Writes the buffer out; the failure of the write, if it failed.
    std::optional<ErrorCode> write_out();
    void release();
    // The bytes the reads took since the last call go to the digest.
    void digest_taken();

    HostFile file_;
    Mode mode_ = Mode::read;
    std::string buffer_;
    std::size_t position_ = 0;
    // The line read_line gave last: one buffer for every line.
    std::string line_;
    bool data_ended_ = false;
    Sha256* digest_ = nullptr;
    std::size_t digested_ = 0;
};
