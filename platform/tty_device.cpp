#include "platform/tty_device.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/retry_timer.h"
#include "platform/termios_settings.h"

namespace {

// How often the modem lines and the driver's output queue are looked at while they matter.
constexpr int watch_interval_ms = 10;
// How long, and up to how many bytes, a pseudo-terminal's writes are gathered.
constexpr int gather_ms = 1;
constexpr std::size_t gather_size = 8192;
constexpr std::size_t block_size = 16384;
// The rings of a pseudo-terminal at the least, whatever the settings ask for.
constexpr std::size_t pty_ring = 65536;

ErrorCode open_failure(int error) {
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTTY: return ErrorCode::device_unavailable;
    case EACCES:
    case EPERM:
    case EROFS: return ErrorCode::permission_denied;
    case EBUSY:
    case EWOULDBLOCK: return ErrorCode::file_already_open;
    default: return error_code_for_errno(error);
    }
}

ModemLines lines_from(int bits) {
    return {(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_CD) != 0};
}

void set_line_bits(int fd, unsigned long request, int bits) { ioctl(fd, request, &bits); }

}  // namespace

TtyDevice::~TtyDevice() { close(); }

void TtyDevice::open(const LineSettings& settings) {
    settings_ = settings;
    if (!rings_.make(settings.receive_buffer, settings.transmit_buffer)) throw Failure{ErrorCode::out_of_memory};
    if (auto failure = acquire()) throw Failure{*failure};
}

std::optional<ErrorCode> TtyDevice::acquire() {
    int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return open_failure(errno);
    // Another program holding the port (picocom, tio, a second NAVETTE) holds this lock.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(fd);
        return open_failure(error);
    }
    termios found;
    if (tcgetattr(fd, &found) != 0) {
        ::close(fd);
        return ErrorCode::device_unavailable;  // not a serial line at all
    }
    if (!original_) original_ = found;
    fd_ = fd;
    return std::nullopt;
}

void TtyDevice::start() {
    if (auto failure = program_and_start()) throw Failure{*failure};
}

std::optional<ErrorCode> TtyDevice::program_and_start() {
    // A pseudo-terminal has no modem lines (TIOCMGET fails) and no receiver
    // that could mark an error: it is programmed without the marks.
    int bits = 0;
    has_modem_lines_ = ioctl(fd_, TIOCMGET, &bits) == 0;
    if (!settings_.line_as_left) {
        if (auto failure = program_line()) return failure;
    }
    // The peer may answer the raised DTR on its lines.
    if (has_modem_lines_ && ioctl(fd_, TIOCMGET, &bits) != 0) bits = 0;

    // A pseudo-terminal has no receiver counters either.
    serial_icounter_struct counts{};
    has_icount_ = ioctl(fd_, TIOCGICOUNT, &counts) == 0;
    lost_by_driver_ = has_icount_ ? static_cast<unsigned long>(counts.overrun + counts.buf_overrun) : 0;
    // A pseudo-terminal's output queue is always empty to the asker: only a
    // real port's is worth a look.
    int queued = 0;
    has_output_queue_ = has_modem_lines_ && ioctl(fd_, TIOCOUTQ, &queued) == 0;
    {
        auto rings = rings_.hold();
        // A pseudo-terminal's line has neither a speed nor a handshake to
        // wait for: through rings the size of a UART's the bytes would go a
        // few hundred at a time, each hand-over (and each wake-up of the
        // program) costing more than its bytes. Its flow control keeps what a
        // full ring cannot take, so a larger one loses nothing either.
        if (!has_modem_lines_) rings.enlarge(pty_ring);
        rings.lines() = has_modem_lines_ ? lines_from(bits) : ModemLines{};
        rings.errors() = {};
        driver_queue_ = 0;
        rings.set_beyond(0);
        rings.clear();
    }
    decoder_ = {};
    hung_up_ = false;
    stopping_ = false;
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) return error_code_for_errno(errno);
    thread_ = std::thread(&TtyDevice::run, this);
    return std::nullopt;
}

// Speed, framing, a receiver emptied, DTR up and RTS as the settings say.
std::optional<ErrorCode> TtyDevice::program_line() {
    termios line = termios_for(settings_, *original_, has_modem_lines_ ? ErrorMarks::marked : ErrorMarks::none);
    if (tcsetattr(fd_, TCSANOW, &line) != 0) {
        const int error = errno;
        // A pseudo-terminal forces 8 bits without parity; taken back after a
        // suspend it already runs at the speed, so nothing changes and the C
        // library reports EINVAL. The line is as it can be: go on.
        termios now{};
        const bool pty_as_it_can_be = error == EINVAL && !has_modem_lines_ && tcgetattr(fd_, &now) == 0 &&
                                      cfgetospeed(&now) == cfgetospeed(&line);
        if (!pty_as_it_can_be) return error_code_for_errno(error);
    }
    tcflush(fd_, TCIFLUSH);
    set_line_bits(fd_, TIOCMBIS, TIOCM_DTR);
    set_line_bits(fd_, settings_.rts_off ? TIOCMBIC : TIOCMBIS, TIOCM_RTS);
    return std::nullopt;
}

void TtyDevice::close() {
    if (fd_ >= 0) {
        stop_thread();
        if (!settings_.line_as_left) {
            set_line_bits(fd_, TIOCMBIC, TIOCM_DTR | TIOCM_RTS);
            tcsetattr(fd_, TCSANOW, &*original_);
        }
        release();
    }
    original_.reset();
    rings_.free();
}

void TtyDevice::suspend() {
    if (fd_ < 0) return;
    stop_thread();
    set_line_bits(fd_, TIOCMBIC, TIOCM_RTS);
    // HUPCL is off: DTR and the programmed line outlive the descriptor.
    release();
    rings_.free();
}

bool TtyDevice::resume() {
    if (fd_ >= 0 || !original_) return false;
    if (!rings_.make(settings_.receive_buffer, settings_.transmit_buffer)) return false;
    if (acquire()) return false;
    if (program_and_start()) {
        close();
        return false;
    }
    return true;
}

void TtyDevice::stop_thread() {
    if (thread_.joinable()) {
        stopping_ = true;
        wake();
        thread_.join();
    }
    if (wake_fd_ >= 0) ::close(wake_fd_);
    wake_fd_ = -1;
}

void TtyDevice::release() {
    ::close(fd_);  // the lock goes with the descriptor
    fd_ = -1;
}

void TtyDevice::wake() {
    std::uint64_t one = 1;
    if (::write(wake_fd_, &one, sizeof one) < 0) return;  // the counter is already set
}

std::size_t TtyDevice::read(char* out, std::size_t max) { return rings_.read(out, max); }

std::size_t TtyDevice::received() const { return rings_.received(); }

ReceiveErrors TtyDevice::take_errors() {
    // The driver's count of lost bytes is looked at when the program reads,
    // the one moment it matters, rather than on a timer.
    bool lost = false;
    serial_icounter_struct counts{};
    if (has_icount_ && ioctl(fd_, TIOCGICOUNT, &counts) == 0) {
        auto now_lost = static_cast<unsigned long>(counts.overrun + counts.buf_overrun);
        lost = std::exchange(lost_by_driver_, now_lost) != now_lost;
    }
    ReceiveErrors errors = rings_.take_errors();
    errors.overflow = errors.overflow || lost;
    if (hung_up_) errors.line_error = true;
    return errors;
}

std::size_t TtyDevice::write(std::string_view bytes) { return rings_.write(bytes); }

std::size_t TtyDevice::transmit_room() const { return rings_.transmit_room(); }

// The driver's output queue counts as beyond the ring.
std::size_t TtyDevice::transmit_pending() const { return rings_.pending(); }

ModemLines TtyDevice::modem_lines() const {
    // A null-modem cable's lines are on until the device goes away.
    if (!has_modem_lines_) return hung_up_ ? ModemLines{false, false, false} : ModemLines{};
    auto rings = rings_.hold();
    // While the thread does not watch them, the lines are read when asked.
    int bits = 0;
    if (!thread_watches_ && !hung_up_ && ioctl(fd_, TIOCMGET, &bits) == 0) rings.lines() = lines_from(bits);
    return rings.lines();
}

void TtyDevice::watch_lines(bool on) {
    if (watched_.exchange(on) != on && thread_.joinable()) wake();
}

bool TtyDevice::held(const ModemLines& lines) const {
    return (settings_.cts_timeout != 0 && !lines.cts) || (settings_.dsr_timeout != 0 && !lines.dsr) ||
           (settings_.dcd_timeout != 0 && !lines.dcd);
}

// On a real port the driver is given only about 100 ms of data at a time, so
// that a watched line going off stops the transmitter almost at once.
std::size_t TtyDevice::driver_allowance() const {
    if (!has_output_queue_) return block_size;
    std::size_t limit = std::max<std::size_t>(16, settings_.speed / 100);
    return limit > driver_queue_ ? limit - driver_queue_ : 0;
}

// Each turn blocks in poll() on what the rings allow: bytes from the device
// while the receive ring has room, room in the device while bytes wait to go
// and no watched line holds them. It wakes on its own only while something
// is pending: bytes to send or still in the driver (retried on a short timer
// when the device does not signal room, the modem lines looked at meanwhile),
// a read that filled all it was given, the lines while the program waits on
// them. An idle open port is never woken.
void TtyDevice::run() {
    RetryTimer send_retry;
    bool read_again = false;  // the last read filled all it was given
    while (!stopping_) {
        short wanted = 0;
        bool sending;
        bool watching;
        bool gathering;
        {
            auto rings = rings_.hold();
            if (!rings.receive().full()) wanted |= POLLIN;
            sending = !rings.transmit().empty() && !held(rings.lines()) && driver_allowance() > 0;
            if (sending) wanted |= POLLOUT;
            watching = has_modem_lines_ && !hung_up_ && (!rings.transmit().empty() || driver_queue_ > 0 || watched_);
            thread_watches_ = watching;
            // A pseudo-terminal has no line to keep busy, and a write costs the
            // same whatever its size: a short wait gathers the lines written
            // meanwhile into one write instead of a write each.
            gathering = !has_modem_lines_ && sending && rings.transmit().size() < gather_size;
        }
        if (gathering) wanted &= ~POLLOUT;
        const bool reading = read_again && (wanted & POLLIN);
        const int timeout = hung_up_ ? -1
                                     : shortest_wait({reading ? 0 : -1, gathering ? gather_ms : -1,
                                                      sending ? send_retry.wait_ms() : -1,
                                                      watching ? watch_interval_ms : -1});
        // A hung-up device is not polled again: it would report POLLHUP for ever.
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {hung_up_ || wanted == 0 ? -1 : fd_, wanted, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready < 0) continue;  // EINTR
        if (fds[0].revents & POLLIN) {
            std::uint64_t count;
            if (::read(wake_fd_, &count, sizeof count) < 0) continue;
        }
        if (stopping_ || hung_up_) continue;
        const short got = fds[1].revents;
        if (got & POLLNVAL) hang_up();
        if (reading || (got & (POLLIN | POLLHUP | POLLERR))) read_again = receive_from_line();
        // The device may have room though it did not say so: a time-out
        // while bytes wait is a try too.
        if (sending && !hung_up_ && (ready == 0 || (got & POLLOUT))) send_retry.attempted(transmit_to_line());
        if (watching && !hung_up_) look_at_lines();
    }
}

// Whether the read filled all the room it was given: more may wait behind.
bool TtyDevice::receive_from_line() {
    if (!has_modem_lines_) return receive_in_place();
    const std::size_t room = rings_.hold().receive().room();
    // Never more than the ring can take: what stays in the driver is not lost.
    char raw[block_size];
    const std::size_t asked = std::min(room, block_size);
    ssize_t count = ::read(fd_, raw, asked);
    if (!read_went_well(count)) return false;
    std::string bytes;
    std::vector<MarkedByte> marks;
    decoder_.decode(std::string_view(raw, static_cast<std::size_t>(count)), bytes, marks);
    // A mark is a parity or a framing error; the two look alike here. With no
    // parity bit it can only be framing; with one it counts only with "pe".
    bool parity_counts = settings_.parity == Parity::none || settings_.report_parity_errors;
    bool line_error = false;
    for (auto [index, mark] : marks) {
        if (mark == Mark::error && !parity_counts) continue;
        bytes[index] = static_cast<char>(bytes[index] | 0x80);
        line_error = true;
    }
    {
        auto rings = rings_.hold();
        rings.receive().push(bytes);
        rings.errors().line_error = rings.errors().line_error || line_error;
    }
    events_.notify();
    return static_cast<std::size_t>(count) == asked;
}

// A line without marks: every byte, 0xFF included, is data, read straight
// into the ring. Only this thread adds to it, and the program only takes from
// its front: the room behind stays free while the read fills it.
bool TtyDevice::receive_in_place() {
    const std::pair<char*, std::size_t> room = rings_.hold().receive().back_room();
    if (room.second == 0) return false;  // full: the program's read wakes the thread
    ssize_t count = ::read(fd_, room.first, room.second);
    if (!read_went_well(count)) return false;
    rings_.commit_received(static_cast<std::size_t>(count));
    return static_cast<std::size_t>(count) == room.second;
}

// False when the read brought nothing: nothing there yet, or the device gone.
bool TtyDevice::read_went_well(ssize_t count) {
    if (count > 0) return true;
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    hang_up();  // end of file or EIO: the device or the peer has gone
    return false;
}

// Whether the device took all it was offered.
bool TtyDevice::transmit_to_line() {
    std::string_view chunk;
    {
        auto rings = rings_.hold();
        chunk = rings.transmit().front().substr(0, driver_allowance());
    }
    if (chunk.empty()) return true;
    // Only this thread takes from the ring, and the program only adds behind
    // what it holds: the front stays as it is while it is written.
    ssize_t written = ::write(fd_, chunk.data(), chunk.size());
    if (written < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (written < 0) {
        hang_up();
        return false;
    }
    bool waited_on;
    {
        auto rings = rings_.hold();
        waited_on = rings.sent(static_cast<std::size_t>(written));
        // What the driver now holds, until the next look at its queue.
        if (has_output_queue_) driver_queue_ += static_cast<std::size_t>(written);
        rings.set_beyond(driver_queue_);
    }
    if (waited_on) events_.notify();
    return static_cast<std::size_t>(written) == chunk.size();
}

// The driver's output queue and the modem lines of a real port.
void TtyDevice::look_at_lines() {
    bool changed = false;
    int queued = 0;
    // Only this thread changes driver_queue_: it may look at it unlocked.
    if (has_output_queue_ && driver_queue_ > 0 && ioctl(fd_, TIOCOUTQ, &queued) == 0 &&
        driver_queue_ != static_cast<std::size_t>(queued)) {
        auto rings = rings_.hold();
        driver_queue_ = static_cast<std::size_t>(queued);
        rings.set_beyond(driver_queue_);
        changed = true;
    }
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) {
        if (errno == EIO) hang_up();
        return;
    }
    rings_.note_lines(lines_from(bits), changed);
}

void TtyDevice::hang_up() {
    hung_up_ = true;
    rings_.note_lines({false, false, false}, true);
}
