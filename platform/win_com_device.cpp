/*
 * Drives a Windows COM port through overlapped I/O on a thread of its own, with a pair of rings
 * between that thread and the program. The program's calls mostly touch the rings and set an event
 * that wakes the thread; the thread moves bytes between rings and driver and records line changes
 * and errors. open() takes the port and start() programs it and launches the thread; suspend()
 * lets the port go but remembers its first settings, so that resume() can take it back and close()
 * can restore them. Once a driver call reports the device gone, the hung-up flag stops further I/O
 * until the next start.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/comm_line.h"
#include "platform/device_rings.h"
#include "platform/error_code.h"
#include "platform/win_com_ports.h"
#include "platform/win_text.h"

namespace {

// How often the modem lines, the driver's queue and its errors are looked at
// while they matter.
constexpr DWORD watch_interval_ms = 10;
// A read ends this long after the last byte that came in, or when its block is full.
constexpr DWORD read_gap_ms = 20;
// Also the most offered to one write when the port has no modem lines to pace it.
constexpr std::size_t block_size = 16384;

// The comm constants are compared with those of windows.h at compile time, so a wrong value stops
// the build instead of misprogramming a port.
static_assert(comm::no_parity == NOPARITY && comm::odd_parity == ODDPARITY && comm::even_parity == EVENPARITY &&
              comm::mark_parity == MARKPARITY && comm::space_parity == SPACEPARITY);
static_assert(comm::one_stop_bit == ONESTOPBIT && comm::one5_stop_bits == ONE5STOPBITS &&
              comm::two_stop_bits == TWOSTOPBITS);
static_assert(comm::cts_on == MS_CTS_ON && comm::dsr_on == MS_DSR_ON && comm::rlsd_on == MS_RLSD_ON);
static_assert(comm::rx_over == CE_RXOVER && comm::overrun == CE_OVERRUN && comm::rx_parity == CE_RXPARITY &&
              comm::frame == CE_FRAME && comm::break_seen == CE_BREAK);

// These are the system error codes, checked the same way.
static_assert(comm::access_denied == ERROR_ACCESS_DENIED && comm::sharing_violation == ERROR_SHARING_VIOLATION &&
              comm::busy == ERROR_BUSY && comm::write_protect == ERROR_WRITE_PROTECT);
static_assert(comm::privilege_not_held == ERROR_PRIVILEGE_NOT_HELD && comm::not_enough_memory == ERROR_NOT_ENOUGH_MEMORY &&
              comm::outofmemory == ERROR_OUTOFMEMORY && comm::no_system_resources == ERROR_NO_SYSTEM_RESOURCES);

class ComDevice : public SerialDevice {
public:
    // The callback looks up wake_ when it is called, so it reaches the new event that each start
    // creates.
    ComDevice(std::string path, Events& events)
        : path_(std::move(path)), events_(events), rings_(events, [this] { SetEvent(wake_); }) {}
    // The thread must be joined before the members go: destroying a joinable std::thread ends the
    // program.
    ~ComDevice() override { close(); }
    // The rings' callback and the thread both hold this object's address, so it can be neither
    // copied nor moved.
    ComDevice(const ComDevice&) = delete;
    ComDevice& operator=(const ComDevice&) = delete;

    void open(const LineSettings& settings) override;
    void start() override;
    void close() override;
    void suspend() override;
    bool resume() override;

    std::size_t read(char* out, std::size_t max) override;
    std::size_t received() const override;
    ReceiveErrors take_errors() override;

    std::size_t write(std::string_view bytes) override;
    std::size_t transmit_room() const override;
    std::size_t transmit_pending() const override;

    ModemLines modem_lines() const override;
    void watch_lines(bool on) override;
    bool hung_up() const override { return hung_up_; }

private:
    std::optional<ErrorCode> acquire();
    std::optional<ErrorCode> program_and_start();
    void stop_thread();
    void release();
    void line_bit(DWORD function) const { EscapeCommFunction(handle_, function); }

    // The I/O thread.
    void run();
    void start_read(OVERLAPPED& overlapped, char* block, bool& reading);
    void start_write(OVERLAPPED& overlapped, bool& writing);
    void finish_read(OVERLAPPED& overlapped, const char* block);
    void finish_write(OVERLAPPED& overlapped);
    void watch_lines();
    void hang_up();
    bool held(const ModemLines& lines) const;
    std::size_t driver_allowance() const;  // with the rings held

    const std::string path_;
    Events& events_;
    LineSettings settings_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    // Auto-reset, and kept signalled while nobody waits: a wake-up sent while the thread is busy
    // is found at its next wait.
    HANDLE wake_ = nullptr;
    // The line as first found. It outlives suspend(); set while handle_ is invalid, it means that
    // there is a port to resume.
    std::optional<DCB> original_;
    // Settled before the thread starts and constant while it runs, so both sides read it without
    // the lock.
    bool has_modem_lines_ = false;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> hung_up_ = false;
    std::atomic<bool> watched_ = false;

    mutable DeviceRings rings_;  // its lock guards what follows; transmit_pending() takes it
    std::size_t in_flight_ = 0;     // bytes handed to a write not yet complete
    std::size_t driver_queue_ = 0;  // what the driver says it still holds
};

void ComDevice::open(const LineSettings& settings) {
    settings_ = settings;
    if (!rings_.make(settings.receive_buffer, settings.transmit_buffer)) throw Failure{ErrorCode::out_of_memory};
    if (auto failure = acquire()) {
        rings_.free();
        throw Failure{*failure};
    }
}

std::optional<ErrorCode> ComDevice::acquire() {
    // No sharing: a port is one program's at a time.
    HANDLE handle = CreateFileW(wide_text(path_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return open_failure_of(GetLastError());
    // Under wine a port with no device behind it still opens; its state
    // cannot be read. Neither is a port.
    DCB found{};
    found.DCBlength = sizeof found;
    if (!GetCommState(handle, &found)) {
        CloseHandle(handle);
        return ErrorCode::device_unavailable;
    }
    // Only the first acquire records the state. After a suspend the port may still carry the
    // program's own settings, and close() would otherwise restore those.
    if (!original_) original_ = found;
    handle_ = handle;
    return std::nullopt;
}

void ComDevice::start() {
    if (auto failure = program_and_start()) throw Failure{*failure};
}

std::optional<ErrorCode> ComDevice::program_and_start() {
    const CommLine wanted = comm_line_for(settings_);
    // Starting from the state found keeps the driver's values in the fields not set below.
    DCB line = *original_;
    line.BaudRate = wanted.baud;
    line.ByteSize = wanted.byte_size;
    line.Parity = wanted.parity;
    line.StopBits = wanted.stop_bits;
    line.fBinary = TRUE;
    line.fParity = wanted.check_parity ? TRUE : FALSE;
    // The program watches CTS, DSR and DCD itself, with its own time-outs.
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDsrSensitivity = FALSE;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fRtsControl = wanted.rts_on ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fTXContinueOnXoff = TRUE;
    line.fErrorChar = FALSE;
    line.fNull = FALSE;
    // An error must not stop the port until ClearCommError: the I/O thread
    // looks at the errors itself.
    line.fAbortOnError = FALSE;
    if (!settings_.line_as_left && !SetCommState(handle_, &line)) return ErrorCode::device_io_error;
    COMMTIMEOUTS timeouts{};
    // The total time-outs stay zero: a read that has received nothing stays pending without limit,
    // so an idle port causes no wake-ups. The gap counts only once a first byte is in.
    timeouts.ReadIntervalTimeout = read_gap_ms;
    SetCommTimeouts(handle_, &timeouts);
    if (!settings_.line_as_left) {
        PurgeComm(handle_, PURGE_RXCLEAR | PURGE_RXABORT);
        line_bit(SETDTR);
        line_bit(wanted.rts_on ? SETRTS : CLRRTS);
    }
    // A driver that cannot report the lines (a pseudo-terminal under wine,
    // some adapters) is a null-modem cable.
    DWORD status = 0;
    // Read after DTR and RTS are set, so that an answer the peer has already given on its lines is
    // seen.
    has_modem_lines_ = GetCommModemStatus(handle_, &status) != 0;
    {
        auto rings = rings_.hold();
        rings.lines() = has_modem_lines_ ? modem_lines_from(status) : ModemLines{};
        rings.errors() = {};
        in_flight_ = 0;
        driver_queue_ = 0;
        rings.clear();
    }
    DWORD flags = 0;
    // Clears errors left from before the start, so that they are not reported as this session's.
    ClearCommError(handle_, &flags, nullptr);
    hung_up_ = false;
    stopping_ = false;
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wake_ == nullptr) return ErrorCode::out_of_memory;
    // Last, because the thread uses the handle, the event, the flags and the rings from its first
    // turn.
    thread_ = std::thread(&ComDevice::run, this);
    return std::nullopt;
}

void ComDevice::close() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        // The thread goes first: it may have a read or write pending on the handle and a view into
        // the transmit ring, both given up below.
        stop_thread();
        if (!settings_.line_as_left) {
            line_bit(CLRDTR);
            line_bit(CLRRTS);
            SetCommState(handle_, &*original_);
        }
        release();
    }
    original_.reset();
    rings_.free();
}

// Unlike close(), leaves DTR and the programmed line alone and keeps original_ for resume().
void ComDevice::suspend() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    stop_thread();
    line_bit(CLRRTS);
    release();
    rings_.free();
}

bool ComDevice::resume() {
    if (handle_ != INVALID_HANDLE_VALUE || !original_) return false;
    if (!rings_.make(settings_.receive_buffer, settings_.transmit_buffer)) return false;
    if (acquire()) return false;
    if (program_and_start()) {
        // close() also forgets original_, so a later resume() returns false at once.
        close();
        return false;
    }
    return true;
}

void ComDevice::stop_thread() {
    if (thread_.joinable()) {
        // Set before the event: a thread woken first could see the flag still false and go back to
        // an endless wait.
        stopping_ = true;
        SetEvent(wake_);
        thread_.join();
    }
    if (wake_ != nullptr) CloseHandle(wake_);
    wake_ = nullptr;
}

void ComDevice::release() {
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

std::size_t ComDevice::read(char* out, std::size_t max) { return rings_.read(out, max); }

std::size_t ComDevice::received() const { return rings_.received(); }

ReceiveErrors ComDevice::take_errors() {
    ReceiveErrors errors = rings_.take_errors();
    // Reported at each call for as long as the device is gone, whereas the rings' errors are
    // taken.
    if (hung_up_) errors.line_error = true;
    return errors;
}

std::size_t ComDevice::write(std::string_view bytes) { return rings_.write(bytes); }

std::size_t ComDevice::transmit_room() const { return rings_.transmit_room(); }

std::size_t ComDevice::transmit_pending() const {
    auto rings = rings_.hold();
    // The driver's count takes in the write in flight when it knows of it.
    return rings.transmit().size() + std::max(in_flight_, driver_queue_);
}

ModemLines ComDevice::modem_lines() const {
    if (!has_modem_lines_) return hung_up_ ? ModemLines{false, false, false} : ModemLines{};
    return rings_.lines();
}

void ComDevice::watch_lines(bool on) {
    // The thread may be in an endless wait chosen while nobody watched; it must wake to change to
    // the timed one. A repeated request changes nothing and wakes nobody.
    if (watched_.exchange(on) != on && thread_.joinable()) SetEvent(wake_);
}

// A line holds the transmitter only if its time-out is not zero: with cts_timeout 0, CTS off is
// ignored.
bool ComDevice::held(const ModemLines& lines) const {
    return (settings_.cts_timeout != 0 && !lines.cts) || (settings_.dsr_timeout != 0 && !lines.dsr) ||
           (settings_.dcd_timeout != 0 && !lines.dcd);
}

// On a real port the driver is given only about 100 ms of data at a time, so
// that a watched line going off stops the transmitter almost at once.
std::size_t ComDevice::driver_allowance() const {
    if (!has_modem_lines_) return block_size;
    // At 9600 baud the limit is 96 bytes; with 40 still queued, 56 more may go, and with 96 or
    // more none. At 300 baud the quotient is 3, so the floor of 16 applies.
    const std::size_t limit = std::max<std::size_t>(16, settings_.speed / 100);
    return limit > driver_queue_ ? limit - driver_queue_ : 0;
}

// Each turn starts whatever read and write are possible, waits for an event or the watch interval,
// then finishes what completed. At most one read and one write are pending at a time, each with
// its own OVERLAPPED.
void ComDevice::run() {
    OVERLAPPED reading_at{};
    OVERLAPPED writing_at{};
    // Manual-reset, because completion is tested twice: by the common wait and then by the single
    // one. An auto-reset event would be used up by the first.
    reading_at.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    writing_at.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::string block(block_size, '\0');
    bool reading = false;
    bool writing = false;
    while (!stopping_) {
        if (!hung_up_ && !reading) start_read(reading_at, block.data(), reading);
        if (!hung_up_ && !writing) start_write(writing_at, writing);
        HANDLE handles[3] = {wake_};
        DWORD count = 1;
        if (reading) handles[count++] = reading_at.hEvent;
        if (writing) handles[count++] = writing_at.hEvent;
        // The lines are looked at only while the program waits on them or
        // bytes wait to go: an idle port costs nothing.
        bool timed;
        {
            auto rings = rings_.hold();
            // A driver queue not yet empty needs the timer too, since its draining signals no
            // event.
            timed = (has_modem_lines_ && (watched_ || !rings.transmit().empty())) || driver_queue_ > 0;
        }
        WaitForMultipleObjects(count, handles, FALSE, timed && !hung_up_ ? watch_interval_ms : INFINITE);
        if (stopping_) break;
        // Both operations are tested whatever ended the wait, as it names only one handle even
        // when several are signalled.
        if (reading && WaitForSingleObject(reading_at.hEvent, 0) == WAIT_OBJECT_0) {
            reading = false;
            finish_read(reading_at, block.data());
        }
        if (writing && WaitForSingleObject(writing_at.hEvent, 0) == WAIT_OBJECT_0) {
            writing = false;
            finish_write(writing_at);
        }
        // After finish_write(), so that the driver's queue is measured afresh before the next turn
        // works out how much to send.
        if (!hung_up_) watch_lines();
    }
    // The driver may still use the OVERLAPPEDs, the block and the ring's front. Cancelling only
    // asks; the blocking calls below wait until each operation has really ended, before these go
    // away.
    if (reading || writing) CancelIoEx(handle_, nullptr);
    DWORD ignored = 0;
    if (reading) GetOverlappedResult(handle_, &reading_at, &ignored, TRUE);
    if (writing) GetOverlappedResult(handle_, &writing_at, &ignored, TRUE);
    CloseHandle(reading_at.hEvent);
    CloseHandle(writing_at.hEvent);
}

// Never more than the ring can take: what stays in the driver is not lost.
void ComDevice::start_read(OVERLAPPED& overlapped, char* block, bool& reading) {
    const std::size_t room = std::min(rings_.hold().receive().room(), block_size);
    // With a full ring no read is started; the program's next read makes room and wakes the
    // thread.
    if (room == 0) return;
    ResetEvent(overlapped.hEvent);
    // A read that completes at once signals the event as well, so both outcomes are finished in
    // the same place.
    if (ReadFile(handle_, block, static_cast<DWORD>(room), nullptr, &overlapped) || GetLastError() == ERROR_IO_PENDING)
        reading = true;
    else
        hang_up();
}

void ComDevice::start_write(OVERLAPPED& overlapped, bool& writing) {
    std::string_view chunk;
    {
        auto rings = rings_.hold();
        if (rings.transmit().empty() || held(rings.lines())) return;
        // Only this thread takes from the ring, and the program only adds
        // behind what it holds: the front stays as it is while it is written.
        chunk = rings.transmit().front().substr(0, driver_allowance());
        // Set under the same lock that chose the chunk, so that transmit_pending() sees both
        // together.
        in_flight_ = chunk.size();
    }
    // The driver already holds its limit. driver_queue_ is then above zero, so the timed wait
    // brings another try.
    if (chunk.empty()) return;
    ResetEvent(overlapped.hEvent);
    if (WriteFile(handle_, chunk.data(), static_cast<DWORD>(chunk.size()), nullptr, &overlapped) ||
        GetLastError() == ERROR_IO_PENDING)
        writing = true;
    else
        hang_up();
}

void ComDevice::finish_read(OVERLAPPED& overlapped, const char* block) {
    DWORD count = 0;
    if (!GetOverlappedResult(handle_, &overlapped, &count, FALSE)) {
        hang_up();
        return;
    }
    // A read that ended without bytes is not a hang-up; the next turn starts another.
    if (count == 0) return;
    rings_.push_received(std::string_view(block, count));
}

void ComDevice::finish_write(OVERLAPPED& overlapped) {
    DWORD written = 0;
    if (!GetOverlappedResult(handle_, &overlapped, &written, FALSE)) {
        hang_up();
        return;
    }
    bool waited_on;
    {
        auto rings = rings_.hold();
        // Only the count really written is reported as sent, not the size of the chunk offered.
        waited_on = rings.sent(written);
        in_flight_ = 0;
    }
    if (waited_on) events_.notify();
}

// The driver's output queue, its errors and the modem lines.
void ComDevice::watch_lines() {
    DWORD flags = 0;
    COMSTAT status{};
    bool changed = false;
    // The call clears the driver's error flags as it reports them, so they must be recorded now or
    // be lost.
    if (ClearCommError(handle_, &flags, &status)) {
        const ReceiveErrors found = receive_errors_from(flags, settings_);
        auto rings = rings_.hold();
        if (driver_queue_ != status.cbOutQue) {
            driver_queue_ = status.cbOutQue;
            changed = true;
        }
        if (found.line_error || found.overflow) {
            // Merged with what is there, so that an error stays until the program takes it.
            rings.errors().line_error = rings.errors().line_error || found.line_error;
            rings.errors().overflow = rings.errors().overflow || found.overflow;
            changed = true;
        }
    }
    DWORD bits = 0;
    if (has_modem_lines_) {
        if (!GetCommModemStatus(handle_, &bits)) {
            hang_up();
            return;
        }
        rings_.note_lines(modem_lines_from(bits), changed);
        return;
    }
    // Without modem lines there is no note_lines() call to pass the change on, so the program is
    // notified here.
    if (changed) events_.notify();
}

void ComDevice::hang_up() {
    // Set before the lines are noted, so that a program woken by the change already finds the
    // device hung up.
    hung_up_ = true;
    rings_.note_lines({false, false, false}, true);
}

}  // namespace

// The class is local to this file, so this is how a port is made. The port itself is not touched
// until open().
std::unique_ptr<SerialDevice> com_device(std::string path, Events& events) {
    return std::make_unique<ComDevice>(std::move(path), events);
}
