#include "files/dir_command.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogue_steps.h"
#include "app/program_state.h"
#include "files/dos_messages.h"
#include "platform/cp850.h"
#include "platform/dos_name.h"
#include "platform/error_code.h"

namespace {

namespace fs = std::filesystem;

// Rows of a screenful: the "press a key" line and the row after it stay free.
constexpr int page_rows = TextScreen::rows - 2;
constexpr std::size_t name_width = 14;
constexpr std::size_t size_width = 10;

struct Entry {
    std::string name;
    bool directory = false;
    std::uintmax_t size = 0;
};

// Names from the disk that have no extension: no "." anywhere, so that "." and
// ".." and hidden names stay out as well.
std::vector<Entry> names_without_extension(const fs::path& directory, bool& readable) {
    std::vector<Entry> entries;
    std::error_code error;
    fs::directory_iterator it(directory, error);
    readable = !error;
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.find('.') != std::string::npos) continue;
        std::error_code ignored;
        const bool is_directory = it->is_directory(ignored);
        if (!is_directory && !it->is_regular_file(ignored)) continue;
        entries.push_back({std::move(name), is_directory, is_directory ? 0 : it->file_size(ignored)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

void pad_to(std::u32string& line, std::size_t width) {
    if (line.size() < width) line.append(width - line.size(), U' ');
}

std::u32string right_aligned(const std::string& text, std::size_t width) {
    std::u32string glyphs = decode_utf8(text);
    if (glyphs.size() < width) glyphs.insert(0, width - glyphs.size(), U' ');
    return glyphs;
}

// Writes line after line and stops after each screenful until a key; Ctrl+C
// at that stop ends the listing.
class Pager {
public:
    Pager(ProgramState& state, bool paged) : state_(state), paged_(paged) {}

    // False once the operator has stopped the listing.
    bool write_line(std::u32string_view glyphs) {
        state_.screen.write_glyphs(glyphs);
        state_.screen.new_line();
        rows_ += std::max<int>(1, static_cast<int>((glyphs.size() + TextScreen::columns - 1) / TextScreen::columns));
        if (!paged_ || rows_ < page_rows) return true;
        rows_ = 0;
        state_.screen.write(dos_message::press_a_key);
        if (wait_for_key(state_) == keys::ctrl_c) {
            state_.screen.write_line("^C");
            return false;
        }
        state_.screen.new_line();
        return true;
    }

private:
    ProgramState& state_;
    bool paged_;
    int rows_ = 0;
};

std::optional<fs::path> directory_of(const DirCommand& command, TextScreen& screen) {
    if (command.directory.empty()) return fs::path(".");
    // A name the interpreter cannot use is answered in its own words; it is
    // not a failure of the program.
    try {
        return fs::path(host_path(command.directory));
    } catch (const Failure& failure) {
        screen.write_line(failure.code == ErrorCode::disk_not_ready ? dos_message::drive_not_ready
                                                                     : dos_message::file_not_found);
        return std::nullopt;
    }
}

}  // namespace

void run_dir(ProgramState& state, const DirCommand& command) {
    const auto directory = directory_of(command, state.screen);
    if (!directory) return;
    bool readable = false;
    const std::vector<Entry> entries = names_without_extension(*directory, readable);

    std::error_code ignored;
    std::string shown = fs::absolute(*directory, ignored).lexically_normal().string();
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();

    Pager pager(state, command.paged);
    if (!pager.write_line(decode_utf8(" Répertoire de ") + outside_glyphs(shown)) || !pager.write_line({})) return;
    if (!readable || entries.empty()) {
        state.screen.write_line(dos_message::file_not_found);
        return;
    }
    std::uintmax_t total = 0;
    for (const Entry& entry : entries) {
        std::u32string line = outside_glyphs(entry.name) + U' ';
        pad_to(line, name_width);
        line += right_aligned(entry.directory ? "<REP>" : std::to_string(entry.size), size_width);
        if (!pager.write_line(line)) return;
        total += entry.size;
    }
    pager.write_line(right_aligned(std::to_string(entries.size()), 9) + decode_utf8(" fichier(s)") +
                     right_aligned(std::to_string(total), 15) + decode_utf8(" octets"));
}
