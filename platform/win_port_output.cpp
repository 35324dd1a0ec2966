/*
 * Opens a port by path and writes raw bytes to it, as many at a time as the driver takes. open()
 * wraps the Windows handle in a C runtime descriptor that the object then owns, and the port calls
 * turn it back into a handle. write_some() returns 0 while a modem line is off and throws when the
 * write itself fails.
 */
#include "platform/port_output.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <utility>

#include "platform/error_code.h"
#include "platform/win_text.h"

namespace {

HANDLE port_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

PortOutput PortOutput::open(const std::string& path) {
    // The sharing mode of 0 asks for the port alone, so a port in use elsewhere shows up as
    // file_already_open.
    HANDLE port = CreateFileW(wide_text(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        throw Failure{error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? ErrorCode::file_already_open
                                                                                        : ErrorCode::device_unavailable};
    }
    // A write takes what the driver accepts within a moment, never blocks for long.
    COMMTIMEOUTS timeouts{};
    timeouts.WriteTotalTimeoutConstant = 50;
    SetCommTimeouts(port, &timeouts);
    // From here the descriptor owns the handle and _close() closes both; CloseHandle is right only
    // when this call fails.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(port), _O_BINARY);
    if (fd < 0) {
        CloseHandle(port);
        throw Failure{ErrorCode::too_many_files};
    }
    return PortOutput(fd);
}

// The moved-from object keeps -1, which its destructor skips, so the port is closed once.
PortOutput::PortOutput(PortOutput&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PortOutput::~PortOutput() {
    if (fd_ >= 0) ::_close(fd_);
}

bool PortOutput::lines_on() const {
    DWORD status = 0;
    // A driver without modem lines is a null-modem cable.
    if (!GetCommModemStatus(port_of(fd_), &status)) return true;
    const DWORD wanted = MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON;
    return (status & wanted) == wanted;
}

std::size_t PortOutput::write_some(std::string_view bytes) {
    if (bytes.empty() || !lines_on()) return 0;
    DWORD written = 0;
    if (!WriteFile(port_of(fd_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        throw Failure{ErrorCode::device_io_error};
    // May be less than was given when the 50 ms run out; the caller offers the rest again.
    return written;
}

void PortOutput::wait_for_room(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void PortOutput::drain() { FlushFileBuffers(port_of(fd_)); }
