/*
 * Turns line settings into a termios by starting from the port's own, making it raw, then clearing
 * each group of flags before setting the wanted ones. It only fills in the structure; applying it
 * to a port is left to the caller.
 */
#include "platform/termios_settings.h"

#include <array>

namespace {

struct Baud {
    unsigned speed;
    speed_t code;
};
constexpr std::array<Baud, 11> bauds{{{75, B75},
                                      {110, B110},
                                      {150, B150},
                                      {300, B300},
                                      {600, B600},
                                      {1200, B1200},
                                      {1800, B1800},
                                      {2400, B2400},
                                      {4800, B4800},
                                      {9600, B9600},
                                      {19200, B19200}}};

tcflag_t size_bits(int data_bits) {
    switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

tcflag_t parity_bits(Parity parity) {
    switch (parity) {
    case Parity::odd: return PARENB | PARODD;
    case Parity::even: return PARENB;
    // CMSPAR makes the parity bit constant, and PARODD then picks its value: 1 for mark, 0 for
    // space.
    case Parity::mark: return PARENB | CMSPAR | PARODD;
    case Parity::space: return PARENB | CMSPAR;
    case Parity::none: break;
    }
    return 0;
}

}  // namespace

std::optional<speed_t> baud_for(unsigned speed) {
    for (auto [known, code] : bauds)
        if (known == speed) return code;
    return std::nullopt;
}

termios termios_for(const LineSettings& settings, const termios& base, ErrorMarks marks) {
    termios t = base;
    cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | IGNPAR | IGNBRK | BRKINT | ISTRIP | INPCK | PARMRK);
    // A byte received with a parity or framing error now arrives as FF 00 and the byte, and a
    // genuine FF arrives doubled, so the reader must undo both.
    if (marks == ErrorMarks::marked) t.c_iflag |= INPCK | PARMRK;
    // The size field must be emptied first: cfmakeraw has set CS8, and adding CS7 to those bits
    // would still leave 8 data bits.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CREAD | CLOCAL | size_bits(settings.data_bits) | parity_bits(settings.parity);
    if (settings.stop_bits != StopBits::one) t.c_cflag |= CSTOPB;
    // A blocking read waits for at least one byte, with no time limit.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    speed_t code = baud_for(settings.speed).value_or(B9600);
    cfsetispeed(&t, code);
    cfsetospeed(&t, code);
    return t;
}
