/*
 * Supplies no device: every port number yields a null pointer.
 */
#include "platform/posix_serial.h"

std::unique_ptr<SerialDevice> PosixSerialPorts::device_for(int) { return nullptr; }
