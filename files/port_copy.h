#pragma once
// A file sent to a serial port device by the copy command, with its progress.
#include <string_view>

class HostFile;
class ProgramState;

enum class PortCopy { sent, interrupted };

// The file's bytes up to its first CTRL+Z go out on the line the channel
// programmed. Throws Failure when the device cannot be opened or written.
// The bytes belong to the transfer in progress; without one, the copy is
// recorded in the journal as a transfer of its own, under the source's name.
PortCopy send_to_port(ProgramState& state, HostFile& source, std::string_view source_name, int port);
