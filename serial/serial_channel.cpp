#include "serial/serial_channel.h"

#include "platform/error_code.h"

struct SerialChannel::State {};

SerialChannel::SerialChannel(SerialPorts& ports, Events& events, Keyboard& keyboard)
    : ports_(ports), events_(events), keyboard_(keyboard) {}
SerialChannel::~SerialChannel() = default;
void SerialChannel::open_serial(std::string_view, Direction) { throw Failure{ErrorCode::device_unavailable}; }
bool SerialChannel::is_open() const { return false; }
std::string SerialChannel::read_bytes(std::size_t) { return {}; }
std::size_t SerialChannel::bytes_waiting() { return 0; }
bool SerialChannel::at_end() { return true; }
std::string SerialChannel::read_line() { return {}; }
void SerialChannel::write_text(std::string_view) {}
void SerialChannel::write_line(std::string_view) {}
void SerialChannel::close_channel(bool) {}
void SerialChannel::suspend_ports() {}
void SerialChannel::resume_ports() {}
std::string SerialChannel::device_path() const { return {}; }
