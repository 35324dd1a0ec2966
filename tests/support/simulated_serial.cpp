#include "tests/support/simulated_serial.h"

std::unique_ptr<SerialDevice> SimulatedSerialPorts::device_for(int) { return nullptr; }
