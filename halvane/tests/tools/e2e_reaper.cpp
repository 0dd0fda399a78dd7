// Ends what an end-to-end test started when the test process dies without
// running its destructors (a crash, an abort, SIGKILL): the test holds the only
// writer of this program's standard input and tells it, one line each, what to
// end or remove and what it has ended itself:
//   group <pgid>      ungroup <pgid>      dir <path>      undir <path>
// End of input means the test is gone: every group still named gets SIGTERM
// (a server removes its lock and socket), then SIGKILL after a short grace,
// and every folder still named is removed.
//
// ctest ends a test that runs past its timeout by killing it together with
// every process below it, so this program leaves the test's tree of
// processes as it starts: it forks, and the process the test started exits
// at once (0 when the fork worked) for the test to reap.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <thread>

int main() {
    switch (fork()) {
    case -1: return 1;
    case 0: break;
    default: return 0;
    }
    // Signals sent to the test's terminal or group are not meant for this one.
    for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE}) signal(sig, SIG_IGN);
    std::set<pid_t> groups;
    std::set<std::string> dirs;
    for (std::string line; std::getline(std::cin, line);) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string op = line.substr(0, space), arg = line.substr(space + 1);
        if (op == "group" || op == "ungroup") {
            const pid_t pgid = static_cast<pid_t>(std::stol(arg));
            if (pgid <= 1) continue;
            if (op == "group") groups.insert(pgid);
            else groups.erase(pgid);
        } else if (op == "dir") {
            dirs.insert(arg);
        } else if (op == "undir") {
            dirs.erase(arg);
        }
    }
    for (pid_t g : groups) kill(-g, SIGTERM);
    // A group whose leader is an unreaped zombie still answers: the grace
    // time runs out and SIGKILL changes nothing for it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    auto alive = [&] {
        for (pid_t g : groups)
            if (kill(-g, 0) == 0) return true;
        return false;
    };
    while (alive() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (pid_t g : groups) kill(-g, SIGKILL);
    for (auto& d : dirs) {
        std::error_code ec;
        std::filesystem::remove_all(d, ec);
    }
    return 0;
}
