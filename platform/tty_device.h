#pragma once
// A tty (a serial port or a pseudo-terminal) as a SerialDevice. A small I/O
// thread owns the open device: it blocks in poll(), fills the receive ring,
// empties the transmit ring, watches the modem lines while anything depends
// on them and notifies Events of every change. The program's side only takes
// from and adds to the rings.
#include <atomic>
#include <optional>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <thread>

#include "platform/device_rings.h"
#include "platform/error_code.h"
#include "platform/events.h"
#include "platform/parmrk_decoder.h"
#include "platform/serial_device.h"

class TtyDevice : public SerialDevice {
public:
    TtyDevice(std::string path, Events& events)
        : path_(std::move(path)),
          events_(events),
          rings_(events, [this] { wake(); }, DeviceRings::WriterWake::quarter_free) {}
    ~TtyDevice() override;
    TtyDevice(const TtyDevice&) = delete;
    TtyDevice& operator=(const TtyDevice&) = delete;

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
    std::optional<ErrorCode> program_line();
    void stop_thread();
    void release();
    void wake();

    // The I/O thread.
    void run();
    bool receive_from_line();
    bool receive_in_place();
    bool read_went_well(ssize_t count);
    bool transmit_to_line();
    void look_at_lines();
    void hang_up();
    bool held(const ModemLines& lines) const;
    std::size_t driver_allowance() const;  // with the rings held

    const std::string path_;
    Events& events_;
    LineSettings settings_;
    int fd_ = -1;
    int wake_fd_ = -1;
    std::optional<termios> original_;
    bool has_modem_lines_ = false;
    bool has_icount_ = false;
    bool has_output_queue_ = false;
    unsigned long lost_by_driver_ = 0;
    ParmrkDecoder decoder_;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> hung_up_ = false;
    std::atomic<bool> watched_ = false;  // the program waits on the modem lines

    // modem_lines() records the lines it reads when the thread does not watch them.
    mutable DeviceRings rings_;  // its lock guards what follows
    std::size_t driver_queue_ = 0;
    bool thread_watches_ = false;  // the thread looks at the lines on its own
};
