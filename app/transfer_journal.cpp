#include "app/transfer_journal.h"

#include <algorithm>
#include <filesystem>

#include "app/error_report.h"
#include "app/program_state.h"
#include "platform/dos_name.h"
#include "platform/journal_file.h"
#include "platform/wall_clock.h"

namespace {

constexpr std::string_view notice_text = "(journal) Impossible d'écrire le journal des transferts !";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The file the name stands for, as an absolute path. A name the disk refuses
// has none: its failure is the transfer's own, reported by the operation.
std::string resolved(std::string_view typed) {
    std::string path;
    try {
        path = host_path(typed);
    } catch (const Failure&) {
        return {};
    }
    // Without a current directory (removed under the program) the path stays as it resolved.
    std::error_code unknown_directory;
    const std::filesystem::path absolute = std::filesystem::absolute(path, unknown_directory);
    return unknown_directory ? path : absolute.lexically_normal().string();
}

// A COPY writes before the channel's own bytes in the same transfer, so its
// bytes were on the line before any time-out of the channel.
std::string timeout_detail(const LineTimeout& timeout, std::uint64_t copied) {
    return std::string(timeout.line) + " absent depuis " + std::to_string(timeout.off_for) + " ms, après " +
           std::to_string(timeout.after_bytes + copied) + " octets";
}

void finish(ProgramState& state, std::string outcome, std::optional<ErrorCode> failure = {}) {
    if (!state.journal.entry) return;
    JournalEntry& entry = *state.journal.entry;
    // The file may stay open a while (the general handler closes it after its
    // report): it must not digest into an entry that is gone.
    if (state.file) state.file->tap(nullptr);
    const LineTally tally = state.channel.take_tally();
    JournalRecord& record = entry.record;
    record.duration = state.events.now() - entry.started;
    record.bytes = tally.bytes + entry.copied_bytes;
    record.sha256 = entry.digest.hex();
    record.outcome = std::move(outcome);
    if (failure) {
        record.detail = trimmed(advice_for(*failure));
        if (*failure == ErrorCode::device_timeout && tally.timeout)
            record.detail += " ; " + timeout_detail(*tally.timeout, entry.copied_bytes);
    }
    const std::string line = journal_line(record);
    state.journal.entry.reset();
    if (!append_journal_line(*state.journal.path, journal_header(), line) &&
        state.journal.notice == Journal::Notice::none)
        state.journal.notice = Journal::Notice::due;
}

void begin(ProgramState& state, std::string_view port, std::string_view settings_text, std::string_view name) {
    if (!state.journal.path) return;
    JournalEntry& entry = state.journal.entry.emplace();
    entry.started = state.events.now();
    JournalRecord& record = entry.record;
    record.start = local_time_now();
    record.label = trimmed(state.current_label);
    record.port = port;
    if (port == "COM1" || port == "COM2") record.device = state.journal.ports[port == "COM1" ? 0 : 1];
    record.settings = settings_text;
    record.typed_name = name;
    record.resolved_name = resolved(name);
    // What an earlier transfer left uncounted is not this one's.
    state.channel.take_tally();
}

}  // namespace

void begin_transfer(ProgramState& state, std::string_view settings_text) {
    begin(state, state.settings.port_name, settings_text, state.file_name);
}

void begin_copy_transfer(ProgramState& state, int port, std::string_view source_name) {
    begin(state, "COM" + std::to_string(port), {}, source_name);
}

void open_transfer_file(ProgramState& state, DiskFile::Mode mode) {
    state.file = DiskFile::open(state.file_name, mode);
    if (state.journal.entry) state.file->tap(&state.journal.entry->digest);
}

void count_line(ProgramState& state) {
    if (state.journal.entry) ++state.journal.entry->record.lines;
}

void count_copied(ProgramState& state, std::string_view bytes) {
    if (!state.journal.entry) return;
    JournalEntry& entry = *state.journal.entry;
    entry.copied_bytes += bytes.size();
    entry.digest.add(bytes);
    entry.record.lines += static_cast<std::uint64_t>(std::ranges::count(bytes, '\n'));
}

void copy_interrupted(ProgramState& state) {
    if (state.journal.entry) state.journal.entry->copy_interrupted = true;
}

void end_transfer(ProgramState& state) {
    if (!state.journal.entry) return;
    finish(state, state.journal.entry->copy_interrupted ? "Ctrl+C" : "ok");
}

void end_transfer_failed(ProgramState& state, ErrorCode code) {
    finish(state, "erreur " + std::to_string(number_of(code)), code);
}

void end_transfer_left(ProgramState& state, std::string_view key) { finish(state, std::string(key)); }

void end_transfer_exiting(ProgramState& state, int status) {
    finish(state, status > 128 ? "signal " + std::to_string(status - 128) : "fin " + std::to_string(status));
}

void tell_journal_failure(ProgramState& state) {
    if (state.journal.notice != Journal::Notice::due) return;
    state.journal.notice = Journal::Notice::given;
    TextScreen& screen = state.screen;
    screen.move_to(22, 10);
    screen.set_colours(red_on_grey);
    screen.write(notice_text);
    screen.set_colours(black_on_cyan);
}
