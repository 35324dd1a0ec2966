#pragma once
// Serial ports for unit tests, running on the test's clock.
#include "platform/serial_device.h"
#include "tests/support/fake_events.h"

class SimulatedSerialPorts : public SerialPorts {
public:
    explicit SimulatedSerialPorts(FakeEvents& events) : events_(events) {}
    std::unique_ptr<SerialDevice> device_for(int port) override;

private:
    FakeEvents& events_;
};
