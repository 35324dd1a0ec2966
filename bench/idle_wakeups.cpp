// How often the I/O thread of an open port wakes while nothing happens, on a
// pseudo-terminal that answers the modem ioctls as a real port does (the
// preloaded bench/modem_shim.c): polls and modem-line reads a second.
//   build/bench/idle_wakeups [seconds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/error_code.h"
#include "platform/keyboard.h"
#include "platform/posix_serial_ports.h"
#include "serial/serial_channel.h"
#include "tests/support/condition_events.h"
#include "tests/support/pty_peer.h"

namespace {

constexpr const char* pc_text = "COM1:9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100";

struct Counters {
    const unsigned long* polls;
    const unsigned long* modem_reads;
};

// The shim is preloaded by starting this program again with it.
Counters shim_counters(char** argv) {
    auto* polls = static_cast<const unsigned long*>(dlsym(RTLD_DEFAULT, "navette_shim_polls"));
    auto* reads = static_cast<const unsigned long*>(dlsym(RTLD_DEFAULT, "navette_shim_modem_reads"));
    if (polls && reads) return {polls, reads};
    std::string self = argv[0];
    std::string shim = self.substr(0, self.rfind('/') + 1) + "libmodem_shim.so";
    setenv("LD_PRELOAD", shim.c_str(), 1);
    execv(argv[0], argv);
    std::perror("idle_wakeups: cannot start again with the modem shim");
    std::exit(1);
}

// Polls and modem reads a second over `seconds` while `what` holds.
void measure(const char* what, const Counters& counters, double seconds) {
    const unsigned long polls = *counters.polls;
    const unsigned long reads = *counters.modem_reads;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::printf("  %-52s %7.1f wake-ups/s  %7.1f modem reads/s\n", what,
                static_cast<double>(*counters.polls - polls) / seconds,
                static_cast<double>(*counters.modem_reads - reads) / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const Counters counters = shim_counters(argv);
    const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 5.0;
    PtyPeer peer;
    setenv("NAVETTE_COM1", peer.path().c_str(), 1);
    setenv("NAVETTE_COM2", "/nonexistent/navette-com2", 1);
    Keyboard keyboard;
    ConditionEvents events;
    PosixSerialPorts ports{events, keyboard};
    std::printf("An open port with modem lines (a pseudo-terminal through bench/modem_shim.c), %g s each:\n",
                seconds);
    try {
        SerialChannel input{ports, events, keyboard};
        input.open_serial(pc_text, Direction::input);
        measure("reception open, nothing read yet", counters, seconds);
        std::thread reader([&] { input.read_bytes(1); });
        measure("reception waiting for its first byte", counters, seconds);
        peer.send("x");
        reader.join();
        input.close_channel();

        SerialChannel output{ports, events, keyboard};
        output.open_serial(pc_text, Direction::output);
        output.write_line("N10 G00 X0");
        peer.receive(11);
        measure("sending, every byte taken by the peer", counters, seconds);
        // The peer stops reading: bytes wait, and the thread watches them.
        std::thread writer([&] {
            for (int line = 0; line < 4000; ++line) output.write_line("N20 G01 X12.5 Y-3 F200");
        });
        measure("sending to a peer that has stopped reading", counters, seconds);
        peer.discard(4000 * 23);
        writer.join();
        output.close_channel();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "failure %d\n", number_of(failure.code));
        return 1;
    }
    return 0;
}
