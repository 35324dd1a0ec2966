#include "files/port_copy.h"

#include <algorithm>
#include <string>

#include "app/program_state.h"
#include "files/interpreter_io.h"
#include "platform/host_file.h"
#include "platform/port_output.h"
#include "platform/posix_serial.h"

namespace {

constexpr char ctrl_z = 26;
constexpr std::size_t block_size = 512;
// Longest wait on the device before the keyboard is looked at again.
constexpr int wait_milliseconds = 100;
constexpr Millis progress_interval = 500;

// The progress of the copy on the message line where the copy started:
// bytes sent of the file's size, percent, and the time left at the rate so far.
class Progress {
public:
    Progress(ProgramState& state, std::uint64_t total)
        : state_(state), total_(total), line_(state.screen.cursor()), started_(state.events.now()) {}

    void add(std::size_t sent) {
        sent_ += sent;
        if (state_.events.now() - shown_at_ >= progress_interval) show();
    }

    // The interpreter's last word takes the place of the figures, so that the
    // messages stay on the line where the copy started.
    void erase() {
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

// The channel hands its port over while a command runs, so the device it
// held is the one to write; without a channel, the port's own device.
std::string device_for(ProgramState& state, int port) {
    std::string path = state.channel.device_path();
    return path.empty() ? com_device_path(port) : path;
}

}  // namespace

PortCopy send_to_port(ProgramState& state, HostFile& source, int port) {
    PortOutput device = PortOutput::open(device_for(state, port));
    Progress progress(state, source.size());
    std::string block(block_size, '\0');
    std::string_view pending;
    bool source_ended = false;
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
        if (pending.empty() && source_ended) break;
        const std::size_t sent = device.write_some(pending);
        pending.remove_prefix(sent);
        progress.add(sent);
        if (ctrl_c_typed(state)) {
            progress.erase();
            return PortCopy::interrupted;
        }
        if (!pending.empty()) device.wait_for_room(wait_milliseconds);
    }
    device.drain();
    progress.erase();
    return PortCopy::sent;
}
