/*
 * Raises real signals in the test process and in forked children to check how SignalWatch reports
 * them and how CrashRestore resets a terminal. A SignalWatch is in force only while it lives: it
 * catches signals, take() empties what has arrived, and its destruction puts the old handlers
 * back. Crashes need a child process, because the signal has to kill it.
 */
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

TEST(SignalWatch, EndingSignalsAndResizesArriveThroughThePipe) {
    const int ending[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
    for (int signal : ending) {
        SCOPED_TRACE(signal);
        // A new watch each round, since one watch reports only the first ending signal it got.
        SignalWatch watch;
        // raise returns only after the handler has run, so take() can follow at once without
        // waiting.
        ASSERT_EQ(::raise(signal), 0);
        const auto arrived = watch.take();
        EXPECT_EQ(arrived.terminating, signal);
        EXPECT_FALSE(arrived.resized);
    }
}

TEST(SignalWatch, AResizeAloneEndsNothing) {
    SignalWatch watch;
    ::raise(SIGWINCH);
    ::raise(SIGWINCH);
    // Both resizes are collected by this one call and merge into a single flag.
    const auto arrived = watch.take();
    EXPECT_TRUE(arrived.resized);
    EXPECT_FALSE(arrived.terminating);
    // The pipe is empty again.
    const auto later = watch.take();
    EXPECT_FALSE(later.resized);
    EXPECT_FALSE(later.terminating);
}

TEST(SignalWatch, TheFirstEndingSignalIsTheOneReported) {
    SignalWatch watch;
    ::raise(SIGWINCH);
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    const auto arrived = watch.take();
    EXPECT_EQ(arrived.terminating, SIGHUP);
    EXPECT_TRUE(arrived.resized);
}

TEST(SignalWatch, WritesPastTheFileLimitOrIntoAClosedPipeFailInsteadOfKilling) {
    SignalWatch watch;
    for (int signal : {SIGXFSZ, SIGPIPE}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(::raise(signal), 0);  // the test would die here without the watch
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        // Caught, not ignored: a child program gets the default back at exec.
        EXPECT_NE(now.sa_handler, SIG_IGN);
        EXPECT_NE(now.sa_handler, SIG_DFL);
    }
    // The two signals were caught but must not be reported, neither as a reason to end nor as a
    // resize.
    const auto arrived = watch.take();
    EXPECT_FALSE(arrived.terminating);
    EXPECT_FALSE(arrived.resized);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    // With the read end closed this write raises SIGPIPE; because the signal is caught, the call
    // returns and the error can be handled as EPIPE.
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
}

TEST(SignalWatch, GivesBackThePreviousHandlers) {
    for (int signal : {SIGTERM, SIGWINCH, SIGPIPE, SIGXFSZ}) {
        SCOPED_TRACE(signal);
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        { SignalWatch watch; }
        struct sigaction after {};
        ::sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

// A child process crashes with a CrashRestore in place on a pseudo-terminal
// whose modes it had changed: the modes come back, the leave sequence is
// written, and the child still dies of its signal.
TEST(CrashRestore, ACrashRestoresTheTerminalAndStillKills) {
    for (int crash : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
        SCOPED_TRACE(crash);
        int master = -1;
        int slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios cooked{};
        ASSERT_EQ(::tcgetattr(slave, &cooked), 0);
        // Line mode must be on at the start, or finding it on again after the crash would prove
        // nothing.
        ASSERT_TRUE(cooked.c_lflag & ICANON);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            termios raw = cooked;
            ::cfmakeraw(&raw);
            ::tcsetattr(slave, TCSANOW, &raw);
            // Built after the switch to raw mode and given the earlier modes, so what it restores
            // differs from what is set when the crash comes.
            CrashRestore restore{slave, cooked, "LEAVE"};
            ::raise(crash);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that survived the signal would reach _exit(0) and count as a normal exit, which
        // fails here.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), crash);

        termios now{};
        // The parent kept its own slave descriptor open, so the terminal's modes can still be read
        // after the child's death.
        ASSERT_EQ(::tcgetattr(slave, &now), 0);
        EXPECT_TRUE(now.c_lflag & ICANON);
        EXPECT_TRUE(now.c_lflag & ECHO);
        char buffer[32] = {};
        pollfd ready{master, POLLIN, 0};
        // Waits at most five seconds, so a missing leave sequence fails the test instead of
        // blocking the read forever.
        ASSERT_EQ(::poll(&ready, 1, 5000), 1) << "nothing written on the terminal";
        const auto got = ::read(master, buffer, sizeof buffer - 1);
        EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "LEAVE");
        ::close(master);
        ::close(slave);
    }
}

}  // namespace
