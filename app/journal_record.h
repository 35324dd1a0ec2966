#pragma once
// One line of the transfer journal: tab-separated UTF-8 fields, so that the
// file opens as a table in a spreadsheet and reads with column -t -s $'\t'.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/events.h"

struct JournalRecord {
    std::string start;  // local date and time with its UTC offset (ISO 8601)
    Millis duration = 0;
    std::string label;  // the menu entry, without its padding blanks
    std::string port;   // COM1 or COM2
    std::string device;  // what the port stands for: a device path or a network address
    std::string settings;
    std::string typed_name;
    std::string resolved_name;  // the file on the disk
    std::uint64_t bytes = 0;  // on the serial line, both ways
    std::uint64_t lines = 0;
    std::string sha256;  // of the file as stored or as sent
    std::string outcome;  // ok, F1, F2, Ctrl+C, erreur N, signal N
    std::string detail;  // the advice of an error; for a time-out, the modem line
};

// The names of the columns, ended by LF.
std::string journal_header();
// The record's fields in the header's order, ended by LF. Every field is
// escaped, so that no name or text from outside can break the line.
std::string journal_line(const JournalRecord& record);

// TAB, CR and LF as \t, \r and \n, any other control character as \xNN, and the
// back-slash doubled, so that the text can be read back exactly; a byte that is
// not UTF-8 becomes its code page 850 character, as the screen shows it.
std::string escape_field(std::string_view text);
