/*
 * Turns SIGTERM, SIGINT and SIGHUP into a noted signal number plus a byte on a nonblocking pipe,
 * so the event loop can poll fd() and then read caught(). The file-scope pipe_in links the handler
 * to the pipe and lets one StopSignals at a time install handlers; its destructor restores the
 * saved dispositions.
 */
#include "wm/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace halvane::wm {

namespace {
constexpr int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t caught_signal = 0;
// The pipe's end the handler writes to; -1 while no handler is installed.
int pipe_in = -1;

void note(int sig) {
    // The write may change errno under the interrupted code, so it is put back.
    const int saved = errno;
    caught_signal = sig;
    // The pipe is nonblocking: when full, the byte is dropped instead of hanging the handler, and
    // the unread bytes keep fd() readable.
    const char byte = 0;
    (void)!::write(pipe_in, &byte, 1);
    errno = saved;
}
}  // namespace

StopSignals::StopSignals() {
    static_assert(std::size(SIGNALS) == COUNT);
    // One set of handlers at a time: they share the one pipe.
    if (pipe_in >= 0 || ::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    caught_signal = 0;
    pipe_in = fds_[1];
    struct sigaction sa {};
    sa.sa_handler = note;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigset_t handled;
    sigemptyset(&handled);
    for (int i = 0; i < COUNT; ++i) {
        if (::sigaction(SIGNALS[i], nullptr, &previous_[i]) != 0 || previous_[i].sa_handler == SIG_IGN) continue;
        installed_[i] = ::sigaction(SIGNALS[i], &sa, nullptr) == 0;
        if (installed_[i]) sigaddset(&handled, SIGNALS[i]);
    }
    ::sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

void StopSignals::hold() {
    sigset_t all;
    sigemptyset(&all);
    for (int sig : SIGNALS) sigaddset(&all, sig);
    ::sigprocmask(SIG_BLOCK, &all, nullptr);
}

StopSignals::~StopSignals() {
    for (int i = 0; i < COUNT; ++i)
        if (installed_[i]) ::sigaction(SIGNALS[i], &previous_[i], nullptr);
    // Only the instance that took the pipe releases it.
    if (fds_[1] >= 0) pipe_in = -1;
    for (int fd : fds_)
        if (fd >= 0) ::close(fd);
}

int StopSignals::caught() const { return fds_[0] >= 0 ? int(caught_signal) : 0; }

std::string_view stop_signal_name(int sig) {
    switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    }
    return "a signal";
}

}  // namespace halvane::wm
