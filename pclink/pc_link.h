#pragma once
// What the two PC exchanges share: the fixed line to the other NAVETTE and the
// echo of the line just moved.
#include <string>
#include <string_view>

class ProgramState;
struct CommSettings;

// The other PC always talks at 9600 bauds, 8 data bits, no parity, in text mode,
// whatever speed the CNC transfers use: only the port comes from the settings.
std::string pc_line_settings(const CommSettings& settings);

// The echo of each line moved: row 22 blanked over its 80 columns in the
// colours in force, then the line from (22, 1) as outside bytes, with no line
// end; a long line runs on below.
//
// The terminal draws the screen model only while the program waits, so a
// line that stays within row 22 and that the next echo overwrites before any
// wait is never seen: such a line is kept back, and written only before the
// channel waits (when a frame may be drawn), before a line that runs on
// below, and when the echo ends. The screen seen, and the model after the
// transfer, are those that echoing every line gives.
class LineEcho {
public:
    explicit LineEcho(ProgramState& state);
    // Shows the line kept back, whatever ends the transfer.
    ~LineEcho();
    LineEcho(const LineEcho&) = delete;
    LineEcho& operator=(const LineEcho&) = delete;

    void echo(std::string_view line);

private:
    void show_kept();
    void write(std::string_view line);

    ProgramState& state_;
    std::string kept_;
    bool has_kept_ = false;
};
