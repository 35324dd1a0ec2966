#pragma once
// A serial port device written directly, as a copy command writes it: the line
// keeps the speed, parity, data and stop bits the channel programmed, and the
// bytes go out only while CTS, DSR and DCD are on.
#include <cstddef>
#include <string>
#include <string_view>

class PortOutput {
public:
    // Opens without taking the device as controlling terminal and without
    // touching its settings. Throws Failure (68 when there is no such device).
    static PortOutput open(const std::string& path);

    PortOutput(PortOutput&& other) noexcept;
    PortOutput& operator=(PortOutput&&) = delete;
    PortOutput(const PortOutput&) = delete;
    PortOutput& operator=(const PortOutput&) = delete;
    ~PortOutput();

    // Writes what the device takes at once, nothing while a modem line is off.
    // Returns how many bytes it took. Throws Failure on a device error.
    std::size_t write_some(std::string_view bytes);
    // Blocks until the device may take more bytes, or at most milliseconds.
    void wait_for_room(int milliseconds);
    // Until the last byte has left the line.
    void drain();

private:
    explicit PortOutput(int fd) : fd_(fd) {}
    bool lines_on() const;
    int fd_ = -1;
};
