#pragma once
// A file sent to a serial port device by the copy command, with its progress.
class HostFile;
class ProgramState;

enum class PortCopy { sent, interrupted };

// The file's bytes up to its first CTRL+Z go out on the line the channel
// programmed. Throws Failure when the device cannot be opened or written.
PortCopy send_to_port(ProgramState& state, HostFile& source, int port);
