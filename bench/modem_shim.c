/* Preloaded under a program that drives a pseudo-terminal (LD_PRELOAD), makes
 * every tty answer the modem-line ioctls as a real serial port does: CTS, DSR
 * and DCD on, DTR and RTS settable, receiver counters at zero. The tty device
 * then treats the pseudo-terminal as a real port, and the benchmark can count
 * what such a port costs: the calls to poll() and to TIOCMGET so far are in
 * navette_shim_polls and navette_shim_modem_reads. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <linux/serial.h>
#include <poll.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>

unsigned long navette_shim_polls;
unsigned long navette_shim_modem_reads;

int ioctl(int fd, unsigned long request, ...) {
    static int (*real_ioctl)(int, unsigned long, ...);
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (!real_ioctl) *(void**)&real_ioctl = dlsym(RTLD_NEXT, "ioctl");
    switch (request) {
    case TIOCMGET:
        __atomic_add_fetch(&navette_shim_modem_reads, 1, __ATOMIC_RELAXED);
        *(int*)argument = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_DTR | TIOCM_RTS;
        return 0;
    case TIOCMBIS:
    case TIOCMBIC: return 0;
    case TIOCGICOUNT: memset(argument, 0, sizeof(struct serial_icounter_struct)); return 0;
    default: return real_ioctl(fd, request, argument);
    }
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
    static int (*real_poll)(struct pollfd*, nfds_t, int);
    if (!real_poll) *(void**)&real_poll = dlsym(RTLD_NEXT, "poll");
    __atomic_add_fetch(&navette_shim_polls, 1, __ATOMIC_RELAXED);
    return real_poll(fds, count, timeout);
}
