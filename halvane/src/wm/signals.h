#pragma once
// SIGTERM, SIGINT and SIGHUP once the screen is taken over: noted instead of
// ending the process, so the event loop hands every window back first, as a
// restart does. Left to the save-set, each would come back shifted by its
// frame's insets and without the size it restores to.
#include <csignal>
#include <string_view>

namespace halvane::wm {

class StopSignals {
public:
    // Installs the handlers, which only note the signal and write to a pipe,
    // then unblocks what it handles: a signal held by the image before a
    // restart arrives now. A signal the process was started with ignored
    // (nohup, a background job) stays ignored; without a pipe nothing is
    // installed.
    StopSignals();
    // What was there before comes back, so a restart's new image starts as
    // this one did.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // Readable once one of the signals came; -1 when nothing is installed.
    int fd() const { return fds_[0]; }
    // Blocks the signals for a restart: one that comes from now on stays
    // pending through the exec (the mask and pending signals survive it)
    // until the new image has its handlers in place, instead of ending the
    // process between the two images.
    void hold();
    // The signal that came, 0 before any.
    int caught() const;

private:
    static constexpr int COUNT = 3;
    int fds_[2] = {-1, -1};
    struct sigaction previous_[COUNT] {};
    bool installed_[COUNT] = {};
};

// "SIGTERM", "SIGINT" or "SIGHUP".
std::string_view stop_signal_name(int sig);

}  // namespace halvane::wm
