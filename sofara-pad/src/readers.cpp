/*
 * Opens newly found pads and gives each a detached reader thread that turns raw device records
 * into PadEvents on the shared channel. rescan runs on the caller's thread and uses s.open_pads to
 * skip paths it has already opened. Each reader owns its fd and closes it on every exit.
 */
#include "sofara-pad/src/readers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>
#include <thread>

#include <fmt/format.h>

namespace halvane::pad {

namespace {

// Opens a pad for blocking reads. The open itself does not wait (a FIFO standing
// in for a device would otherwise hold the main thread until a writer comes).
int open_pad(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fd;
    int flags = ::fcntl(fd, F_GETFL);
    // Without clearing O_NONBLOCK, a read on an idle pad fails with EAGAIN and the reader loop
    // would end at once.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        int e = errno;
        ::close(fd);
        // errno is restored because close may overwrite it, and rescan prints it.
        errno = e;
        return -1;
    }
    return fd;
}

}  // namespace

void rescan(BridgeState& s) {
    for (const PadInfo& pad : find_pads(s.class_dir, s.dev_dir)) {
        if (s.open_pads.contains(pad.path)) continue;
        int fd = open_pad(pad.path);
        // A failed path is not recorded, so the next rescan tries it again.
        if (fd < 0) {
            if (s.verbose)
                say(*s.err, fmt::format("sofara-pad: cannot open {}: {}", pad.path,
                                        std::error_code(errno, std::generic_category()).message()));
            continue;
        }
        try {
            std::thread(read_pad_events, s.channel, pad.path, fd, s.verbose, s.err).detach();
        } catch (const std::system_error& e) {
            say(std::cerr, fmt::format("sofara-pad: internal error: failed to spawn thread: {}", e.what()));
            std::exit(101);
        }
        say(*s.err, fmt::format("sofara-pad: using {} ({})", pad.path, pad.name));
        // Recorded only after its reader thread has started.
        s.open_pads.insert(pad.path);
    }
}

void read_pad_events(std::shared_ptr<Channel> sender, std::string path, int fd, bool verbose, std::ostream* err) {
    unsigned char buf[RECORD_SIZE * 8];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes (a closed FIFO writer) or any error other than EINTR ends the pad.
        if (n <= 0) break;
        // Whole records only; the bytes of a trailing partial record are dropped.
        for (size_t at = 0; at + RECORD_SIZE <= static_cast<size_t>(n); at += RECORD_SIZE) {
            PadEvent e{path, 0, 0, 0};
            // Bytes 0 to 15 hold the timestamp and are skipped.
            std::memcpy(&e.type, buf + at + 16, 2);
            std::memcpy(&e.code, buf + at + 18, 2);
            std::memcpy(&e.value, buf + at + 20, 4);
            // A refused send ends the reader without a close marker.
            if (!sender->send(std::move(e))) {
                ::close(fd);
                return;
            }
        }
    }
    if (verbose) say(*err, fmt::format("sofara-pad: {} closed", path));
    sender->send(PadEvent{path, 0, CLOSE_MARKER, 0});
    ::close(fd);
}

}  // namespace halvane::pad
