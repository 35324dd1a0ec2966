/*
 * Carries out a parsed COPY: opens the source, chooses printer, port or file from the destination,
 * and ends with one line telling the outcome. Helpers either write their own message and return
 * not_copied, or throw a Failure that copy_one or open_source turns into a message. The closing
 * line is written by run_copy alone, so a helper that explains a problem must not add it.
 */
#include "files/copy_command.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/program_state.h"
#include "files/dos_messages.h"
#include "files/port_copy.h"
#include "platform/cp850.h"
#include "platform/dos_name.h"
#include "platform/error_code.h"
#include "platform/host_file.h"
#include "platform/printer.h"

namespace {

// interrupted arises only from a port copy that did not end as sent; it has its own closing line.
enum class CopyResult { copied, not_copied, interrupted };

constexpr std::size_t block_size = 16384;

bool is_drive_only(std::string_view name) { return name.size() == 2 && has_drive(name); }

// A drive whose directory is not there (no floppy mounted) is not ready.
void check_drive_ready(std::string_view dos_name) {
    // A name without a drive passes unchecked.
    if (has_drive(dos_name) && !is_directory(drive_directory(dos_name[0]))) throw Failure{ErrorCode::disk_not_ready};
}

// A copy that failed half-way leaves no file that looks complete.
class IncompleteCopy {
public:
    // Create this only after the target has been opened: from then on, leaving the scope without
    // done() removes the file at path, whichever way the scope is left.
    explicit IncompleteCopy(std::string path) : path_(std::move(path)) {}
    ~IncompleteCopy() {
        if (!done_) remove_plain_file(path_);
    }
    IncompleteCopy(const IncompleteCopy&) = delete;
    IncompleteCopy& operator=(const IncompleteCopy&) = delete;
    void done() { done_ = true; }

private:
    std::string path_;
    bool done_ = false;
};

// A read of 0 bytes ends the loop. With full reads, 40000 bytes go out as 16384, 16384 and 7232.
void copy_blocks(HostFile& from, HostFile& to) {
    std::string block(block_size, '\0');
    while (const std::size_t count = from.read(block.data(), block.size())) to.write({block.data(), count});
}

// An empty destination gives the bare file name of the source, hence the current directory. A
// destination that is a directory, such as a mounted drive, gets that name appended; another one
// is taken as the target file itself.
std::string target_path(const std::string& destination, const std::string& source_path) {
    if (destination.empty()) return std::filesystem::path(source_path).filename().string();
    check_drive_ready(destination);
    std::string path = host_path(destination);
    if (is_directory(path)) {
        if (path.back() != '/') path.push_back('/');
        path += std::filesystem::path(source_path).filename().string();
    } else if (is_drive_only(destination)) {
        throw Failure{ErrorCode::disk_not_ready};
    }
    return path;
}

CopyResult copy_to_file(ProgramState& state, HostFile& source, const std::string& source_path,
                     const std::string& destination) {
    const std::string path = target_path(destination, source_path);
    // Opening the target for writing would empty the source first.
    if (source.is_same_file(path)) {
        state.screen.write_line(dos_message::copied_onto_itself);
        return CopyResult::not_copied;
    }
    HostFile target = HostFile::open(path, HostFile::Mode::write);
    IncompleteCopy incomplete(path);
    copy_blocks(source, target);
    // Closing comes before done(), so that a Failure thrown by the close still removes the target.
    target.close();
    incomplete.done();
    return CopyResult::copied;
}

// Splits at line feeds and drops a carriage return before them: "a\r\nb" fills two rows, "a" and
// "b". A final line feed adds no empty row, and a last line without one is still shown.
void show_program_output(TextScreen& screen, std::string_view output) {
    while (!output.empty()) {
        const auto end = output.find('\n');
        std::string_view line = output.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        screen.write_glyphs(outside_glyphs(line));
        screen.new_line();
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    }
}

// The printer: a file named by NAVETTE_PRN collects the bytes; otherwise the
// system's print spooler gets the file, as an argument and nothing else.
CopyResult print(ProgramState& state, HostFile& source, const std::string& source_path) {
    // An empty variable counts as unset and leads to the spooler.
    if (const char* printer = std::getenv("NAVETTE_PRN"); printer != nullptr && *printer != '\0') {
        HostFile out = HostFile::open(printer, HostFile::Mode::append);
        copy_blocks(source, out);
        out.close();
        return CopyResult::copied;
    }
    const SpoolerRun run = spool_file(source_path);
    switch (run.result) {
    case SpoolerRun::Result::taken: break;
    case SpoolerRun::Result::no_spooler: state.screen.write_line(dos_message::no_printer); return CopyResult::not_copied;
    case SpoolerRun::Result::no_printer:
        state.screen.write_line(dos_message::no_default_printer);
        return CopyResult::not_copied;
    }
    show_program_output(state.screen, run.answer);
    return CopyResult::copied;
}

// Fills path for the caller, who needs it later to name the target or to spool the file. An empty
// result means that the reason is already on the screen.
std::optional<HostFile> open_source(ProgramState& state, const CopyCommand& command, std::string& path) {
    try {
        check_drive_ready(command.source);
        path = host_path(command.source);
        return HostFile::open(path, HostFile::Mode::read);
    } catch (const Failure& failure) {
        // These two codes have their own wording; any other Failure, including one for an unusable
        // name, is told as file not found, with the name as the command gave it.
        if (failure.code == ErrorCode::disk_not_ready || failure.code == ErrorCode::permission_denied) {
            state.screen.write_line(message_for(failure.code));
        } else {
            state.screen.write(dos_message::file_not_found);
            state.screen.write(" - ");
            state.screen.write_glyphs(outside_glyphs(command.source));
            state.screen.new_line();
        }
        return std::nullopt;
    }
}

// Whatever goes wrong is told in the interpreter's own words: a copy that
// fails is never a failure of the program.
CopyResult copy_one(ProgramState& state, const CopyCommand& command) {
    // An empty answer ends up here: "copy " + "" + " COM1" is split into an empty source and
    // "COM1".
    if (command.source.empty()) {
        state.screen.write_line(dos_message::bad_syntax);
        return CopyResult::not_copied;
    }
    std::string source_path;
    std::optional<HostFile> source = open_source(state, command, source_path);
    if (!source) return CopyResult::not_copied;
    try {
        // Devices are tested before files, since copy_to_file would take "prn:" or "COM1" for a
        // path.
        if (is_printer_name(command.destination)) return print(state, *source, source_path);
        if (const int port = port_number(command.destination); port != 0)
            return send_to_port(state, *source, command.source, port) == PortCopy::sent ? CopyResult::copied : CopyResult::interrupted;
        return copy_to_file(state, *source, source_path, command.destination);
    } catch (const Failure& failure) {
        // The message gives the cause; run_copy then adds the line saying that no file was copied.
        state.screen.write_line(message_for(failure.code));
        return CopyResult::not_copied;
    }
}

}  // namespace

void run_copy(ProgramState& state, const CopyCommand& command) {
    switch (copy_one(state, command)) {
    case CopyResult::copied: state.screen.write_line(dos_message::one_file_copied); break;
    case CopyResult::not_copied: state.screen.write_line(dos_message::no_file_copied); break;
    case CopyResult::interrupted: state.screen.write_line(dos_message::copy_interrupted); break;
    }
}
