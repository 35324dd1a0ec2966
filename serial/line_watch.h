#pragma once
// For the time the program waits on the modem lines, the device watches them
// (and notifies Events when they change); otherwise it need not look.
#include "platform/serial_device.h"

class LineWatch {
public:
    explicit LineWatch(SerialDevice& device) : device_(device) { device_.watch_lines(true); }
    ~LineWatch() { device_.watch_lines(false); }
    LineWatch(const LineWatch&) = delete;
    LineWatch& operator=(const LineWatch&) = delete;

private:
    SerialDevice& device_;
};
