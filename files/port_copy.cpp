#include "files/port_copy.h"

#include <algorithm>
#include <string>

#include "app/dialogue_steps.h"
#include "app/program_state.h"
#include "platform/host_file.h"

namespace {

constexpr char ctrl_z = 26;
constexpr std::size_t block_size = 512;
// Longest wait on the port before the keyboard and the progress are looked at again.
constexpr Millis wait_milliseconds = 100;
constexpr Millis progress_interval = 500;

// The progress of the copy on the message line where the copy started:
// bytes on the line of the file's size, percent, and the time left at the
// rate so far.
class Progress {
public:
    Progress(ProgramState& state, std::uint64_t total)
        : state_(state), total_(total), line_(state.screen.cursor()), started_(state.events.now()) {}
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(std::uint64_t sent) {
        sent_ = sent;
        if (state_.events.now() - shown_at_ >= progress_interval) show();
    }

    // The interpreter's last word takes the place of the figures, whatever
    // ended the copy, so that the messages stay on the line where it started.
    ~Progress() {
        state_.screen.move_to(line_.row, line_.column);
        state_.screen.blanks(static_cast<int>(width_));
        state_.screen.move_to(line_.row, line_.column);
    }

private:
    void show() {
        shown_at_ = state_.events.now();
        std::string shown = std::to_string(sent_) + " / " + std::to_string(total_) + " octets  " +
                            std::to_string(percent()) + " %  reste " + time_left();
        // Blanks over a longer text shown before, never past the end of the row.
        const std::size_t room = static_cast<std::size_t>(TextScreen::columns - line_.column);
        shown.resize(std::min(room, std::max(shown.size(), width_)), ' ');
        width_ = shown.size();
        state_.screen.move_to(line_.row, line_.column);
        state_.screen.write(shown);
    }

    std::uint64_t percent() const { return total_ == 0 ? 100 : std::min<std::uint64_t>(100, sent_ * 100 / total_); }

    std::string time_left() const {
        const Millis elapsed = shown_at_ - started_;
        if (sent_ == 0 || elapsed <= 0) return "--:--";
        const std::uint64_t rest = total_ > sent_ ? total_ - sent_ : 0;
        const std::uint64_t seconds = rest * static_cast<std::uint64_t>(elapsed) / sent_ / 1000;
        const std::uint64_t part = seconds % 60;
        return std::to_string(seconds / 60) + (part < 10 ? ":0" : ":") + std::to_string(part);
    }

    ProgramState& state_;
    std::uint64_t total_;
    std::uint64_t sent_ = 0;
    Position line_;
    Millis started_;
    Millis shown_at_ = -progress_interval;
    std::size_t width_ = 0;
};

PortCopy copy_to_line(ProgramState& state, HostFile& source, int port) {
    PortWriter line = state.channel.writer_for(port);
    Progress progress(state, source.size());
    std::string block(block_size, '\0');
    std::string_view pending;
    bool source_ended = false;
    std::uint64_t handed = 0;
    for (;;) {
        if (pending.empty() && !source_ended) {
            const std::size_t count = source.read(block.data(), block.size());
            pending = std::string_view(block.data(), count);
            // A text file ends at its first CTRL+Z; what follows is not sent.
            if (const auto end = pending.find(ctrl_z); end != std::string_view::npos) {
                pending = pending.substr(0, end);
                source_ended = true;
            }
            if (count == 0) source_ended = true;
        }
        const std::size_t taken = line.write_some(pending);
        count_copied(state, pending.substr(0, taken));
        pending.remove_prefix(taken);
        handed += taken;
        // What the transmitter still holds is not sent yet: on a slow line
        // the figures follow the line, not the hand-over.
        const std::size_t queued = line.queued();
        progress.update(handed - queued);
        if (ctrl_c_typed(state)) {
            copy_interrupted(state);
            return PortCopy::interrupted;
        }
        const bool all_handed = pending.empty() && source_ended;
        if (all_handed && queued == 0) break;
        // A block taken whole makes room for the next one at once.
        if (all_handed || !pending.empty()) line.wait_until(state.events.now() + wait_milliseconds);
    }
    line.finish();
    return PortCopy::sent;
}

}  // namespace

PortCopy send_to_port(ProgramState& state, HostFile& source, std::string_view source_name, int port) {
    if (state.journal.entry || !state.journal.path) return copy_to_line(state, source, port);
    begin_copy_transfer(state, port, source_name);
    try {
        const PortCopy copy = copy_to_line(state, source, port);
        end_transfer(state);
        return copy;
    } catch (const Failure& failure) {
        // The interpreter tells the failure in its own words; the journal keeps its number.
        end_transfer_failed(state, failure.code);
        throw;
    }
}
