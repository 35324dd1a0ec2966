#include "pclink/pc_link.h"

#include <utility>

#include "app/dialogue_steps.h"
#include "app/program_state.h"
#include "platform/line_scan.h"

std::string pc_line_settings(const CommSettings& settings) {
    return settings.port_name + ":9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100";
}

namespace {

// Whether the echo of the line stays on row 22: no more than its 80 columns,
// and no CR or LF moving the cursor to the rows below (a line read has no NUL).
bool stays_on_its_row(std::string_view line) {
    return line.size() <= TextScreen::columns && plain_run_length(line, false) == line.size();
}

}  // namespace

LineEcho::LineEcho(ProgramState& state) : state_(state) {
    state_.channel.show_before_waits([this] { show_kept(); });
}

LineEcho::~LineEcho() {
    state_.channel.show_before_waits(nullptr);
    show_kept();
}

void LineEcho::echo(std::string_view line) {
    if (stays_on_its_row(line)) {
        kept_.assign(line);
        has_kept_ = true;
        return;
    }
    has_kept_ = false;
    write(line);
}

void LineEcho::show_kept() {
    if (std::exchange(has_kept_, false)) write(kept_);
}

void LineEcho::write(std::string_view line) {
    clear_field(state_, 22, 1, 80);
    state_.screen.move_to(22, 1);
    state_.screen.write_bytes(line);
}
