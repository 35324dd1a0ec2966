/*
 * Reads and writes host files through C runtime descriptors and asks Windows itself for attributes
 * and identity. A HostFile owns one descriptor, which is -1 once moved from or closed. Failed
 * opens, reads, writes and explicit closes are thrown as Failure, while the queries and
 * remove_plain_file() give a plain answer or stay silent when a system call fails.
 */
#include "platform/host_file.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <optional>
#include <sys/stat.h>
#include <utility>

#include "platform/dos_name.h"
#include "platform/error_code.h"
#include "platform/win_text.h"

namespace {

// Every byte as it is (no CR LF translation), and never inherited by a child.
constexpr int binary_private = _O_BINARY | _O_NOINHERIT;
// One call moves at most this much: the C runtime counts in int.
constexpr std::size_t largest_call = 1 << 30;

DWORD attributes_of(const std::string& path) { return GetFileAttributesW(wide_text(path).c_str()); }

// The volume and the file's index: what makes a file the same under two names.
std::optional<std::pair<DWORD, std::uint64_t>> identity_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    // Widening before the shift keeps the high half: high 1 and low 5 give 0x100000005.
    return std::pair{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

HostFile HostFile::open(const std::string& path, Mode mode) {
    int flags = binary_private;
    switch (mode) {
    // A Windows file never holds a reader back: what is there is all there is.
    case Mode::read:
    case Mode::read_now: flags |= _O_RDONLY; break;
    case Mode::write: flags |= _O_WRONLY | _O_CREAT | _O_TRUNC; break;
    case Mode::append: flags |= _O_WRONLY | _O_CREAT | _O_APPEND; break;
    }
    // _wopen refuses a directory with EACCES, which would read as a lack of rights, so directories
    // are caught first. A missing path passes on, since write and append create it.
    const DWORD attributes = attributes_of(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw Failure{error_code_for_errno(EISDIR)};
    const int fd = ::_wopen(wide_text(path).c_str(), flags, _S_IREAD | _S_IWRITE);
    if (fd < 0) throw Failure{error_code_for_path(errno, path)};
    return HostFile(fd);
}

// Leaving -1 behind ensures that only one object closes the descriptor.
HostFile::HostFile(HostFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    // Without this test, self-assignment would close the descriptor it is meant to keep.
    if (this != &other) {
        if (fd_ >= 0) ::_close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

HostFile::~HostFile() {
    if (fd_ >= 0) ::_close(fd_);
}

std::size_t HostFile::read(char* block, std::size_t size) {
    // May return fewer bytes than asked for; 0 means the end of the file.
    const int count = ::_read(fd_, block, static_cast<unsigned>(std::min(size, largest_call)));
    if (count < 0) throw Failure{error_code_for_errno(errno)};
    return static_cast<std::size_t>(count);
}

void HostFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const int count = ::_write(fd_, bytes.data(), static_cast<unsigned>(std::min(bytes.size(), largest_call)));
        // A count of 0 with bytes left would loop forever, so it is reported as a full disk.
        if (count <= 0) throw Failure{error_code_for_errno(count < 0 ? errno : ENOSPC)};
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void HostFile::close() {
    if (fd_ < 0) return;
    // fd_ is -1 before the result is known, so neither the destructor nor a second close() tries
    // again after a failure.
    if (::_close(std::exchange(fd_, -1)) != 0) throw Failure{error_code_for_errno(errno)};
}

std::uint64_t HostFile::size() const {
    struct _stat64 info {};
    // A failed query or anything but a regular file counts as 0 bytes.
    return ::_fstat64(fd_, &info) == 0 && (info.st_mode & _S_IFREG) ? static_cast<std::uint64_t>(info.st_size) : 0;
}

bool HostFile::is_same_file(const std::string& path) const {
    const auto mine = identity_of(reinterpret_cast<HANDLE>(::_get_osfhandle(fd_)));
    // Opened for neither reading nor writing, so that a file in use answers too.
    constexpr DWORD any_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // The backup flag lets a directory be opened too.
    HANDLE other_handle = CreateFileW(wide_text(path).c_str(), 0, any_sharing, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other_handle == INVALID_HANDLE_VALUE) return false;
    const auto other = identity_of(other_handle);
    CloseHandle(other_handle);
    // Two failed queries would compare equal, so both must hold a value first.
    return mine && other && *mine == *other;
}

bool is_directory(const std::string& path) {
    const DWORD attributes = attributes_of(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void remove_plain_file(const std::string& path) {
    const DWORD attributes = attributes_of(path);
    // Directories, devices and missing paths are left alone without an error.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return;
    DeleteFileW(wide_text(path).c_str());
}
