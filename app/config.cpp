#include "app/config.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "app/config_items.h"
#include "platform/disk_file.h"
#include "platform/error_code.h"

namespace {

constexpr const char* config_name = "config.dat";
// Two settings of a few characters each; whatever lies past this is not read,
// so a huge or endless "config.dat" costs bounded time and memory.
constexpr std::size_t config_cap = 4 * 1024 * 1024;

class ReadOnlyFd {
public:
    explicit ReadOnlyFd(const char* name) : fd_(::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ < 0) throw Failure{error_code_for_errno(errno)};
    }
    ~ReadOnlyFd() { ::close(fd_); }
    ReadOnlyFd(const ReadOnlyFd&) = delete;
    ReadOnlyFd& operator=(const ReadOnlyFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The file's bytes up to the cap. Non-blocking, so a pipe of that name with no
// writer reads as empty instead of holding start-up.
std::string read_config_bytes() {
    ReadOnlyFd fd(config_name);
    std::string bytes;
    char block[16384];
    while (bytes.size() < config_cap) {
        ssize_t got = ::read(fd.get(), block, sizeof block);
        if (got == 0 || (got < 0 && errno == EAGAIN)) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Failure{error_code_for_errno(errno)};
        }
        bytes.append(block, static_cast<std::size_t>(got));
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
