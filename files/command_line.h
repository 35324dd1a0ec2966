#pragma once
// The command lines the program builds, taken apart at the blanks the program
// itself put in. An operator's answer is always a name, whatever characters it
// holds: it is never split further and never run.
#include <string>
#include <string_view>
#include <variant>

// "dir " + directory + "*./p": the names without extension of a directory.
struct DirCommand {
    std::string directory;  // a DOS name; empty for the current directory
    bool paged = false;     // "/p": stop after each screenful
    friend bool operator==(const DirCommand&, const DirCommand&) = default;
};

// "copy " + source, or "copy " + source + " " + destination, where the
// destination is a device or a drive ("prn:", "COM1", "a:").
struct CopyCommand {
    std::string source;
    std::string destination;  // empty: the current directory
    friend bool operator==(const CopyCommand&, const CopyCommand&) = default;
};

// "editeur " + name.
struct EditCommand {
    std::string name;
    friend bool operator==(const EditCommand&, const EditCommand&) = default;
};

struct UnknownCommand {
    std::string line;
    friend bool operator==(const UnknownCommand&, const UnknownCommand&) = default;
};

using Command = std::variant<DirCommand, CopyCommand, EditCommand, UnknownCommand>;

Command parse_command(std::string_view line);

// The destinations a copy line may end with.
bool is_printer_name(std::string_view word);
// 1 for "COM1", 2 for "COM2" (a final ":" allowed), 0 otherwise.
int port_number(std::string_view word);
