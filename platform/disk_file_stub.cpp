/*
 * Answers the disk file calls without a disk: opening always fails with file_not_found, reading is
 * at its end from the start, written bytes are dropped, and every errno becomes
 * path_file_access_error.
 */
#include "platform/disk_file.h"

#include "platform/error_code.h"

DiskFile DiskFile::open(std::string_view, Mode) { throw Failure{ErrorCode::file_not_found}; }
DiskFile::DiskFile(int fd, Mode mode) : fd_(fd), mode_(mode) {}
DiskFile::DiskFile(DiskFile&& other) noexcept { *this = std::move(other); }
DiskFile& DiskFile::operator=(DiskFile&& other) noexcept {
    fd_ = other.fd_;
    other.fd_ = -1;
    return *this;
}
DiskFile::~DiskFile() = default;
bool DiskFile::at_end() { return true; }
std::string DiskFile::read_line() { throw Failure{ErrorCode::input_past_end}; }
void DiskFile::write_text(std::string_view) {}
void DiskFile::write_line(std::string_view) {}
void DiskFile::close() {}
ErrorCode error_code_for_errno(int) { return ErrorCode::path_file_access_error; }
