// Maps N top-level windows at once from one client and measures how long the
// window manager owning the display takes until every one is framed (reparented
// away from the root) and listed in _NET_CLIENT_LIST, then how long until all
// are gone from the list again after they are destroyed. Reports the window
// manager's CPU time over the run and its peak resident memory, read from /proc
// for the process that owns the supporting-WM check window (_NET_WM_PID) or
// the one given with --pid.
//
//   map_windows [N ...] [--pid PID]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

std::vector<uint32_t> get_u32(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, uint32_t max) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_ATOM_ANY, 0, max), nullptr);
    std::vector<uint32_t> out;
    if (r && r->format == 32) {
        auto* v = static_cast<uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return out;
}

struct ProcUsage {
    double cpu_ms = 0;
    long peak_rss_kb = 0;
    long rss_kb = 0;
};

std::optional<ProcUsage> proc_usage(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    ProcUsage u;
    u.cpu_ms = double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) u.peak_rss_kb = std::atol(line.c_str() + 6);
        if (line.rfind("VmRSS:", 0) == 0) u.rss_kb = std::atol(line.c_str() + 6);
    }
    return u;
}

struct Atoms {
    xcb_atom_t client_list, check, pid;
};

// Waits until `done` holds, reading the events that can change the answer.
template <class OnEvent, class Done>
bool pump(xcb_connection_t* c, OnEvent on_event, Done done, std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev) return false;
        on_event(ev);
        free(ev);
    }
    return true;
}

int run_one(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, uint32_t n, std::optional<pid_t> pid) {
    std::vector<xcb_window_t> wins(n);
    std::unordered_set<xcb_window_t> ours;
    for (auto& w : wins) {
        w = xcb_generate_id(c);
        uint32_t values[] = {s->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const char* title = "map_windows bench";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, strlen(title), title);
        ours.insert(w);
    }
    auto before = pid ? proc_usage(*pid) : std::nullopt;
    auto start = Clock::now();
    for (auto w : wins) xcb_map_window(c, w);
    xcb_flush(c);

    std::unordered_set<xcb_window_t> framed;
    size_t listed = 0;
    bool list_dirty = false;
    auto count_listed = [&] {
        size_t k = 0;
        for (uint32_t w : get_u32(c, s->root, atoms.client_list, 1u << 20)) k += ours.count(w);
        return k;
    };
    auto on_event = [&](xcb_generic_event_t* ev) {
        uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY) {
            auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(ev);
            if (ours.count(r->window) && r->parent != s->root) framed.insert(r->window);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            if (p->window == s->root && p->atom == atoms.client_list) list_dirty = true;
        }
    };
    // Reading the list only once every window is framed keeps the bench's own
    // round trips out of the window manager's way.
    bool ok = pump(c, on_event, [&] {
        if (framed.size() < n) return false;
        if (list_dirty || listed == 0) {
            list_dirty = false;
            listed = count_listed();
        }
        return listed == n;
    }, std::chrono::seconds(120));
    double map_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "map_windows: %u windows: only %zu framed, %zu listed before the time limit\n", n,
                     framed.size(), listed);
        return 1;
    }
    auto mid = pid ? proc_usage(*pid) : std::nullopt;

    auto destroy_start = Clock::now();
    for (auto w : wins) xcb_destroy_window(c, w);
    xcb_flush(c);
    list_dirty = true;
    ok = pump(c, on_event, [&] {
        if (!list_dirty) return false;
        list_dirty = false;
        return count_listed() == 0;
    }, std::chrono::seconds(120));
    double destroy_ms = std::chrono::duration<double, std::milli>(Clock::now() - destroy_start).count();
    auto after = pid ? proc_usage(*pid) : std::nullopt;

    std::printf("windows=%u map_ms=%.1f map_us_per_window=%.1f destroy_ms=%.1f%s", n, map_ms, map_ms * 1000 / n,
                destroy_ms, ok ? "" : " (destroy timed out)");
    if (before && mid && after) {
        ProcUsage b = *before, m = *mid, a = *after;
        std::printf(" wm_cpu_map_ms=%.0f wm_cpu_destroy_ms=%.0f wm_rss_kb=%ld wm_peak_rss_kb=%ld", m.cpu_ms - b.cpu_ms,
                    a.cpu_ms - m.cpu_ms, m.rss_kb, a.peak_rss_kb);
    }
    std::printf("\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint32_t> counts;
    std::optional<pid_t> pid;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--pid" && i + 1 < argc) pid = pid_t(std::atoi(argv[++i]));
        else if (a == "--help" || a == "-h") {
            std::printf("usage: map_windows [N ...] [--pid PID]\n");
            return 0;
        } else if (int v = std::atoi(a.c_str()); v > 0) counts.push_back(uint32_t(v));
        else {
            std::fprintf(stderr, "map_windows: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (counts.empty()) counts = {100, 1000};

    int screen_no = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_no);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "map_windows: cannot connect to the display\n");
        return 1;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_no; ++i) xcb_screen_next(&it);
    const xcb_screen_t* s = it.data;
    Atoms atoms{intern(c, "_NET_CLIENT_LIST"), intern(c, "_NET_SUPPORTING_WM_CHECK"), intern(c, "_NET_WM_PID")};
    if (!pid) {
        auto check = get_u32(c, s->root, atoms.check, 1);
        if (!check.empty()) {
            auto p = get_u32(c, check[0], atoms.pid, 1);
            if (!p.empty()) pid = pid_t(p[0]);
        }
    }
    if (!pid) std::fprintf(stderr, "map_windows: window manager process unknown (give --pid); no CPU or memory figures\n");

    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, s->root, XCB_CW_EVENT_MASK, &mask);
    int status = 0;
    for (uint32_t n : counts) status |= run_one(c, s, atoms, n, pid);
    xcb_disconnect(c);
    return status;
}
