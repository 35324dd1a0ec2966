// How fast the serial channel moves bytes over a pseudo-terminal pair, beside
// `cat` moving the same bytes through the same kind of pair.
//   build/bench/serial_throughput [megabytes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/error_code.h"
#include "platform/keyboard.h"
#include "platform/posix_serial_ports.h"
#include "serial/serial_channel.h"
#include "tests/support/condition_events.h"
#include "tests/support/pty_peer.h"

// Times four transfers of the same number of bytes and prints a rate for the two channel
// directions and the two cat directions. Each transfer builds its own pseudo-terminal pair and
// lets a second thread work the far end, because the kernel buffers hold far less than the total
// and one thread doing both ends would block. The clock runs around the work of the main thread,
// and the second thread is joined before the pair goes away. A Failure thrown by the channel ends
// the program with status 1.
extern char** environ;

namespace {

constexpr std::size_t block_size = 65536;
constexpr const char* line_text = "COM1:19200,n,8,1,bin,rb16384,tb16384,rs,cs100,cd100,ds100";

// Every byte value, so that the 0xFF escapes of the line are paid for too.
std::string pattern() {
    std::string block(block_size, '\0');
    // The factor 7 is odd, so 256 neighbouring bytes take 256 different values; i / 256 shifts the
    // next run by one. Byte 0 is 0, byte 1 is 7, and byte 256 is 1793, which is stored as 1.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + i / 256);
    return block;
}

// Each write starts again at the front of block, even after a short one: if 4096 of 65536 bytes
// were taken, the next write begins at index 0. The count is exact, the sequence of the pattern is
// not, so a reader may check how much came but not compare contents.
void write_all(int fd, std::size_t total, const std::string& block) {
    for (std::size_t sent = 0; sent < total;) {
        std::size_t count = std::min(block.size(), total - sent);
        ssize_t written = ::write(fd, block.data(), count);
        if (written <= 0) return;
        sent += static_cast<std::size_t>(written);
    }
}

std::size_t read_all(int fd, std::size_t total) {
    std::string block(block_size, '\0');
    std::size_t got = 0;
    while (got < total) {
        ssize_t count = ::read(fd, block.data(), block.size());
        if (count <= 0) break;
        got += static_cast<std::size_t>(count);
    }
    return got;
}

double seconds_of(const std::function<void()>& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, std::size_t bytes, double seconds) {
    // Megabytes are decimal here as in main: 50000000 bytes in 2 s print as 25.0 MB/s.
    std::printf("  %-34s %8.1f MB/s  (%.2f s)\n", what, static_cast<double>(bytes) / 1e6 / seconds, seconds);
}

// A channel opened on the slave of a fresh pty pair, the master left to the peer.
struct PtyChannel {
    explicit PtyChannel(Direction direction) {
        // The last argument lets a new pair replace the path left by an earlier run; with 0 the
        // second PtyChannel would still name the first pair. It must come before open_serial,
        // which opens COM1.
        setenv("NAVETTE_COM1", pty.path().c_str(), 1);
        channel.open_serial(line_text, direction);
    }
    // The order of the members matters: ports takes references to events and keyboard, and channel
    // takes one to ports as well, so these must be constructed first and destroyed last.
    PtyPeer pty;
    Keyboard keyboard;
    ConditionEvents events;
    PosixSerialPorts ports{events, keyboard};
    SerialChannel channel{ports, events, keyboard};
};

double channel_receives(std::size_t total, const std::string& block) {
    PtyChannel line(Direction::input);
    std::thread peer(write_all, line.pty.master(), total, std::cref(block));
    double seconds = seconds_of([&] {
        // The last request is cut so that the requests add up to total: 50000000 bytes are 762
        // full blocks and one of 61568.
        for (std::size_t got = 0; got < total; got += block_size)
            line.channel.read_bytes(std::min(block_size, total - got));
    });
    peer.join();
    line.channel.close_channel();
    return seconds;
}

double channel_sends(std::size_t total, const std::string& block) {
    PtyChannel line(Direction::output);
    std::size_t received = 0;
    std::thread peer([&] { received = read_all(line.pty.master(), total); });
    double seconds = seconds_of([&] {
        for (std::size_t sent = 0; sent < total; sent += block_size)
            line.channel.write_text(std::string_view(block).substr(0, std::min(block_size, total - sent)));
        // Closing is inside the timed part, so whatever time it takes counts against the channel.
        line.channel.close_channel();
    });
    peer.join();
    // The join above makes it correct to read received here, since the peer thread is the one that
    // writes it.
    if (received != total) std::fprintf(stderr, "the peer got %zu bytes of %zu\n", received, total);
    return seconds;
}

// cat with one end on the pty slave (raw) and the other on a pipe of ours.
double cat_moves(std::size_t total, const std::string& block, bool into_pty) {
    PtyPeer pty;
    int slave = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(slave, &raw);
    // Raw mode is a setting of the terminal, not of this descriptor, so it holds for cat too.
    // Without it the line discipline would act on some of the byte values, for instance echo them,
    // translate line ends or take 0x04 as end of input.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With into_pty cat reads the pipe and writes the slave; without it, it reads the slave and
    // writes the pipe.
    posix_spawn_file_actions_adddup2(&actions, into_pty ? pipe_fds[0] : slave, 0);
    posix_spawn_file_actions_adddup2(&actions, into_pty ? slave : pipe_fds[1], 1);
    pid_t cat = 0;
    char name[] = "cat";
    char* argv[] = {name, nullptr};
    if (posix_spawnp(&cat, "cat", &actions, nullptr, argv, environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    double seconds;
    if (into_pty) {
        ::close(pipe_fds[0]);
        std::thread feeder([&] {
            write_all(pipe_fds[1], total, block);
            ::close(pipe_fds[1]);
        });
        // The clock stops when the bytes have reached our end, so the time covers the whole way
        // through cat and not just the feeding.
        seconds = seconds_of([&] { read_all(pty.master(), total); });
        feeder.join();
    } else {
        ::close(pipe_fds[1]);
        std::thread feeder(write_all, pty.master(), total, std::cref(block));
        seconds = seconds_of([&] { read_all(pipe_fds[0], total); });
        feeder.join();
        ::close(pipe_fds[0]);
    }
    kill(cat, SIGTERM);  // a pty never ends, so cat does not either
    waitpid(cat, nullptr, 0);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    std::size_t total = megabytes * 1000 * 1000;
    std::string block = pattern();
    std::printf("%zu MB through a pseudo-terminal pair, every byte value:\n", megabytes);
    try {
        report("peer -> channel read_bytes", total, channel_receives(total, block));
        report("peer -> cat", total, cat_moves(total, block, false));
        report("channel write_text -> peer", total, channel_sends(total, block));
        report("cat -> peer", total, cat_moves(total, block, true));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "failure %d\n", number_of(failure.code));
        return 1;
    }
    return 0;
}
