// Closing windows politely, pinging them, killing those that stopped
// answering, and running a user command.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "common/utf8.h"
#include "icccm.h"
#include "log.h"
#include "wm/model/force_kill.h"
#include "wm/spawn.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";

// Reads the kernel's host name from procfs, trimmed, to compare with a client's WM_CLIENT_MACHINE;
// gives nullopt when the file cannot be opened or reading it fails.
std::optional<std::string> this_host() {
    std::ifstream in("/proc/sys/kernel/hostname");
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::string(utf8::trim(text.str()));
}
}  // namespace

Result<void> Wm::close_window(Window w) {
    auto it = clients.find(w);
    // A window that is not managed is ignored without error.
    if (it == clients.end()) return {};
    // A second close while the ping from the first is still unanswered means the client has
    // stopped responding, so it is killed instead of asked again.
    if (pending_pings.contains(w)) {
        log::warn(TARGET, "0x{:x} did not answer _NET_WM_PING; force-killing", w);
        return force_kill(w);
    }
    bool del = it->second.supports_delete, ping = it->second.supports_ping;
    // Asked, not done: the client may stay (a shell can outlive its hang-up).
    if (del)
        log::debug(TARGET, "close: asked 0x{:x} to close (WM_DELETE_WINDOW)", w);
    else
        log::info(TARGET, "close: 0x{:x} takes no WM_DELETE_WINDOW; closing its connection", w);
    // del picks between the WM_DELETE_WINDOW message and closing the connection, as the two log
    // lines above describe.
    if (auto r = icccm::close_window(*conn, atoms, w, del); !r) return r;
    // Only a polite close is followed by a ping; recording the window in pending_pings is what
    // lets the next close_window detect a hang.
    if (del && ping) {
        if (auto r = icccm::ping(*conn, atoms, w, x::CURRENT_TIME); !r) return r;
        pending_pings.insert(w);
    }
    return {};
}

Result<void> Wm::force_kill(Window w) {
    std::optional<std::string> machine;
    // Up to 256 units of the property are read, of any type.
    if (auto r = conn->get_property(w, x::atom::WM_CLIENT_MACHINE, x::atom::ANY, 0, 256))
        machine = client_machine(r->value);
    std::optional<std::string> host = this_host();
    // The pid is only worth reading for a client on this machine.
    std::optional<uint32_t> pid;
    if (machine && host && *machine == *host)
        if (auto v = get_property_u32_list(w, atoms.NET_WM_PID, 1)) pid = v->front();
    // kill_target also receives the manager's own pid alongside machine, host and pid.
    if (auto target = kill_target(machine, host, pid, uint32_t(::getpid()))) {
        log::info(TARGET, "force-kill: SIGKILL local pid {} (0x{:x})", *target, w);
        spawn(fmt::format("kill -9 {}", *target));
    }
    // The X-side kill_client runs whether or not a local SIGKILL was spawned.
    return conn->kill_client(w);
}

Result<void> Wm::exec_command(std::string_view command) {
    // The grabs are released and the requests flushed before the spawn, so the ungrabs reach the
    // server before the new program starts.
    if (auto r = conn->ungrab_keyboard(x::CURRENT_TIME); !r) return r;
    if (auto r = conn->ungrab_pointer(x::CURRENT_TIME); !r) return r;
    if (auto r = conn->flush(); !r) return r;
    spawn(command);
    return {};
}

}  // namespace halvane::wm
