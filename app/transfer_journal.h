#pragma once
// The transfer journal: one line per transfer, appended when the transfer
// ends, however it ends (its own end, a failure, F1 or F2, a signal). The
// journal never makes a transfer fail: a line that cannot be written is told
// to the operator once, on the error row after the operation.
//
// An operation opens its entry once its general handler is armed, counts the
// lines it moves and ends the entry after it has closed what it opened; the
// menu's dispatcher ends it for the other ways out.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/journal_record.h"
#include "platform/disk_file.h"
#include "platform/error_code.h"
#include "platform/sha256.h"

class ProgramState;

// The transfer being recorded.
struct JournalEntry {
    JournalRecord record;
    Millis started = 0;
    Sha256 digest;
    std::uint64_t copied_bytes = 0;  // put on the port by a COPY, past the channel
    bool copy_interrupted = false;   // Ctrl+C stopped the COPY
};

struct Journal {
    std::optional<std::string> path;  // none: no journal is kept
    // What COM1 and COM2 stand for on this machine: device paths or network addresses.
    std::array<std::string, 2> ports;
    std::optional<JournalEntry> entry;
    enum class Notice { none, due, given };
    Notice notice = Notice::none;
};

// The entry of the transfer that starts, on the port of the settings with the
// settings text used and the name last typed. Nothing when no journal is kept.
void begin_transfer(ProgramState& state, std::string_view settings_text);
// A COPY to a port outside a transfer (a name typed to a floppy entry may
// name a port) is a transfer of its own, on the line as the port was left.
void begin_copy_transfer(ProgramState& state, int port, std::string_view source_name);
// The transfer's file, named by the name last typed, held by the program state
// and digested into the entry as it is written or read.
void open_transfer_file(ProgramState& state, DiskFile::Mode mode);
void count_line(ProgramState& state);
// What a COPY put on the port itself: counted, digested and its lines counted.
void count_copied(ProgramState& state, std::string_view bytes);
void copy_interrupted(ProgramState& state);

// The transfer ran to its end: "ok", or "Ctrl+C" when its COPY was stopped.
void end_transfer(ProgramState& state);
void end_transfer_failed(ProgramState& state, ErrorCode code);
// F1 or F2 left the transfer.
void end_transfer_left(ProgramState& state, std::string_view key);
// The program ends with this status in mid-transfer (a signal: 128 + its number).
void end_transfer_exiting(ProgramState& state, int status);

// Once in the program's life, after the operation whose line could not be
// written: the notice on the error row, where it stays until the next
// operation blanks the row.
void tell_journal_failure(ProgramState& state);
