#include "app/config.h"

#include "app/config_items.h"
#include "platform/disk_file.h"
#include "platform/error_code.h"
#include "platform/host_file.h"

namespace {

constexpr const char* config_name = "config.dat";
// Two settings of a few characters each; whatever lies past this is not read,
// so a huge or endless "config.dat" costs bounded time and memory.
constexpr std::size_t config_cap = 4 * 1024 * 1024;

// The file's bytes up to the cap. Read only as they are there, so that a
// pipe of that name with no writer reads as empty instead of holding start-up.
std::string read_config_bytes() {
    HostFile file = HostFile::open(config_name, HostFile::Mode::read_now);
    std::string bytes;
    char block[16384];
    while (bytes.size() < config_cap) {
        const std::size_t got = file.read(block, sizeof block);
        if (got == 0) break;
        bytes.append(block, got);
    }
    if (bytes.size() > config_cap) bytes.resize(config_cap);
    return bytes;
}

ConfigItem next_item(std::string_view bytes, std::size_t from) {
    std::optional<ConfigItem> item = read_config_item(bytes, from);
    if (!item) throw Failure{ErrorCode::input_past_end};
    return *item;
}

std::string quoted(const std::string& value) { return '"' + value + '"'; }

}  // namespace

std::string compose_cnc_line_settings(const CommSettings& settings) {
    return settings.port_name + ":" + settings.speed_text + ",e,7,1,asc,rb16384,rs,cs100,cd100,ds100";
}

void load_config(ProgramState& state) {
    const std::string bytes = read_config_bytes();
    ConfigItem speed = next_item(bytes, 0);
    state.settings.speed_text = speed.value;
    state.settings.port_name = next_item(bytes, speed.next).value;
    state.cnc_line_settings = compose_cnc_line_settings(state.settings);
}

void save_settings(ProgramState& state) {
    DiskFile file = DiskFile::open(config_name, DiskFile::Mode::write);
    file.write_line(quoted(state.settings.speed_text));
    file.write_line(quoted(state.settings.port_name));
    file.close();
    state.cnc_line_settings = compose_cnc_line_settings(state.settings);
}
