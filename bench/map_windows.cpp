// Maps N top-level 300x200 windows at once from one client, staggered across
// the screen and carrying the properties a typical client sets, and measures
// how long the window manager owning the display takes until every one is
// framed (reparented away from the root) and listed in _NET_CLIENT_LIST, then
// how long until all are gone from the list again after they are destroyed.
// Reports the window manager's CPU time over the run and its peak resident
// memory, read from /proc for the process that owns the supporting-WM check
// window (_NET_WM_PID) or the one given with --pid; with --server-pid, the X
// server's CPU time too (most of a storm's cost is the server's).
//
// --churn RATE SECONDS   retitles one managed window RATE times a second and
//                        reports the manager's CPU share meanwhile
// --flood N              sends N retitles at once and reports how long the
//                        manager stays busy and its memory before and after
//
//   map_windows [N ...] [--pid PID] [--server-pid PID] [--churn RATE SECONDS] [--flood N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <algorithm>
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
    xcb_atom_t client_list, check, pid, net_wm_name, utf8, icon_name, protocols, delete_window, take_focus, ping,
        window_type, type_normal;
};

// What a typical toolkit client sets before mapping.
void set_typical_properties(xcb_connection_t* c, const Atoms& a, xcb_window_t w, uint32_t i) {
    auto str = [&](xcb_atom_t prop, xcb_atom_t type, const std::string& v) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, prop, type, 8, uint32_t(v.size()), v.data());
    };
    auto u32 = [&](xcb_atom_t prop, xcb_atom_t type, std::initializer_list<uint32_t> v) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, prop, type, 32, uint32_t(v.size()), std::data(v));
    };
    std::string title = "bench window " + std::to_string(i) + " \xe2\x80\x94 ~/src";
    str(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "bench window " + std::to_string(i));
    str(a.net_wm_name, a.utf8, title);
    str(XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, "bench");
    str(a.icon_name, a.utf8, "bench");
    static const char cls[] = "bench\0Bench";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
    char host[256] = "localhost";
    gethostname(host, sizeof host - 1);
    str(XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
    u32(a.pid, XCB_ATOM_CARDINAL, {uint32_t(getpid())});
    // Input hint true, normal initial state.
    u32(XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, {1u | 2u, 1, 1, 0, 0, 0, 0, 0, 0});
    // Program position and size, a minimum and a resize increment.
    u32(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
        {4u | 8u | 16u | 64u, 0, 0, 0, 0, 100, 50, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    u32(a.protocols, XCB_ATOM_ATOM, {a.delete_window, a.take_focus, a.ping});
    u32(a.window_type, XCB_ATOM_ATOM, {a.type_normal});
}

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

int run_one(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, uint32_t n, std::optional<pid_t> pid,
            std::optional<pid_t> server) {
    std::vector<xcb_window_t> wins(n);
    std::unordered_set<xcb_window_t> ours;
    // Staggered so frames overlap as real ones do: frames stacked at 0,0 hide
    // most of the server's clipping cost.
    int span_x = std::max(1, int(s->width_in_pixels) - 300), span_y = std::max(1, int(s->height_in_pixels) - 200);
    for (uint32_t i = 0; i < n; ++i) {
        auto& w = wins[i];
        w = xcb_generate_id(c);
        uint32_t values[] = {s->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        auto x = int16_t((i * 37) % uint32_t(span_x)), y = int16_t((i * 23) % uint32_t(span_y));
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, x, y, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        set_typical_properties(c, atoms, w, i);
        ours.insert(w);
    }
    auto before = pid ? proc_usage(*pid) : std::nullopt;
    auto server_before = server ? proc_usage(*server) : std::nullopt;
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
    auto server_mid = server ? proc_usage(*server) : std::nullopt;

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
    if (server_before && server_mid) std::printf(" server_cpu_map_ms=%.0f", server_mid->cpu_ms - server_before->cpu_ms);
    std::printf("\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// One managed window to retitle; returns 0 when it could not be framed.
xcb_window_t framed_window(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms) {
    xcb_window_t w = xcb_generate_id(c);
    uint32_t values[] = {s->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, 100, 100, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    set_typical_properties(c, atoms, w, 0);
    xcb_map_window(c, w);
    xcb_flush(c);
    bool framed = false;
    bool ok = pump(c, [&](xcb_generic_event_t* ev) {
        if ((ev->response_type & 0x7f) == XCB_REPARENT_NOTIFY &&
            reinterpret_cast<xcb_reparent_notify_event_t*>(ev)->window == w)
            framed = true;
    }, [&] { return framed; }, std::chrono::seconds(20));
    return ok ? w : 0;
}

void retitle(xcb_connection_t* c, const Atoms& a, xcb_window_t w, uint64_t k) {
    std::string t = "churn " + std::to_string(k);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.net_wm_name, a.utf8, 8, uint32_t(t.size()), t.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(t.size()),
                        t.data());
}

int run_churn(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, pid_t pid, uint32_t rate,
              uint32_t seconds) {
    xcb_window_t w = framed_window(c, s, atoms);
    if (!w) return std::fprintf(stderr, "map_windows: churn window was not framed\n"), 1;
    auto before = proc_usage(pid);
    auto start = Clock::now();
    uint64_t total = uint64_t(rate) * seconds;
    for (uint64_t k = 0; k < total; ++k) {
        retitle(c, atoms, w, k);
        xcb_flush(c);
        std::this_thread::sleep_until(start + std::chrono::microseconds(1000000 * (k + 1) / rate));
    }
    double wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    auto after = proc_usage(pid);
    xcb_destroy_window(c, w);
    xcb_flush(c);
    if (!before || !after) return 1;
    std::printf("churn rate=%u/s seconds=%u wm_cpu_percent=%.1f\n", rate, seconds,
                100.0 * (after->cpu_ms - before->cpu_ms) / wall_ms);
    return 0;
}

int run_flood(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, pid_t pid, uint32_t n) {
    xcb_window_t w = framed_window(c, s, atoms);
    if (!w) return std::fprintf(stderr, "map_windows: flood window was not framed\n"), 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto before = proc_usage(pid);
    auto start = Clock::now();
    for (uint32_t k = 0; k < n; ++k) retitle(c, atoms, w, k);
    xcb_flush(c);
    double sent_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Busy until its CPU time stops moving for 200 ms.
    auto last = proc_usage(pid);
    auto last_change = Clock::now();
    long peak_rss = last ? last->rss_kb : 0;
    while (last && Clock::now() - last_change < std::chrono::milliseconds(200) &&
           Clock::now() - start < std::chrono::seconds(300)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto now = proc_usage(pid);
        if (!now) break;
        peak_rss = std::max(peak_rss, now->rss_kb);
        if (now->cpu_ms > last->cpu_ms) last_change = Clock::now();
        last = now;
    }
    double busy_ms = std::chrono::duration<double, std::milli>(last_change - start).count();
    xcb_destroy_window(c, w);
    xcb_flush(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto after = proc_usage(pid);
    if (!before || !after) return 1;
    std::printf("flood retitles=%u sent_ms=%.0f absorbed_ms=%.0f wm_cpu_ms=%.0f wm_rss_kb_before=%ld "
                "wm_rss_kb_peak=%ld wm_rss_kb_after=%ld\n",
                n, sent_ms, busy_ms, last->cpu_ms - before->cpu_ms, before->rss_kb, peak_rss, after->rss_kb);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint32_t> counts;
    std::optional<pid_t> pid, server;
    uint32_t churn_rate = 0, churn_seconds = 0, flood = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--pid" && i + 1 < argc) pid = pid_t(std::atoi(argv[++i]));
        else if (a == "--server-pid" && i + 1 < argc) server = pid_t(std::atoi(argv[++i]));
        else if (a == "--churn" && i + 2 < argc) {
            churn_rate = uint32_t(std::max(1, std::atoi(argv[++i])));
            churn_seconds = uint32_t(std::max(1, std::atoi(argv[++i])));
        } else if (a == "--flood" && i + 1 < argc) flood = uint32_t(std::max(1, std::atoi(argv[++i])));
        else if (a == "--help" || a == "-h") {
            std::printf("usage: map_windows [N ...] [--pid PID] [--server-pid PID] [--churn RATE SECONDS] [--flood N]\n");
            return 0;
        } else if (int v = std::atoi(a.c_str()); v > 0) counts.push_back(uint32_t(v));
        else {
            std::fprintf(stderr, "map_windows: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (counts.empty() && !churn_rate && !flood) counts = {100, 1000};

    int screen_no = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen_no);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "map_windows: cannot connect to the display\n");
        return 1;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_no; ++i) xcb_screen_next(&it);
    const xcb_screen_t* s = it.data;
    Atoms atoms{intern(c, "_NET_CLIENT_LIST"),   intern(c, "_NET_SUPPORTING_WM_CHECK"),
                intern(c, "_NET_WM_PID"),        intern(c, "_NET_WM_NAME"),
                intern(c, "UTF8_STRING"),        intern(c, "_NET_WM_ICON_NAME"),
                intern(c, "WM_PROTOCOLS"),       intern(c, "WM_DELETE_WINDOW"),
                intern(c, "WM_TAKE_FOCUS"),      intern(c, "_NET_WM_PING"),
                intern(c, "_NET_WM_WINDOW_TYPE"), intern(c, "_NET_WM_WINDOW_TYPE_NORMAL")};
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
    for (uint32_t n : counts) status |= run_one(c, s, atoms, n, pid, server);
    if ((churn_rate || flood) && !pid) {
        std::fprintf(stderr, "map_windows: --churn and --flood need the window manager's process\n");
        status = 1;
    } else {
        if (churn_rate) status |= run_churn(c, s, atoms, *pid, churn_rate, churn_seconds);
        if (flood) status |= run_flood(c, s, atoms, *pid, flood);
    }
    xcb_disconnect(c);
    return status;
}
