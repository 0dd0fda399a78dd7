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
// --property-floods      floods a window that carries a 1 MB _NET_WM_ICON with
//                        1000 WM_HINTS changes that leave the icon alone, then
//                        200 windows with 2000 _NET_WM_STRUT changes, and
//                        reports after each how long a window mapped at its
//                        end takes to be framed and listed
// --desktops N           maps N windows, turns show-desktop on and off with
//                        all of them, raises the lowest (by
//                        _NET_ACTIVE_WINDOW, as a task bar asks) and, with
//                        --cycle-key, cycles the focus by that key (each done
//                        when the window is active and its frame restacked),
//                        moves every second one to the second
//                        desktop, then switches there and back by
//                        _NET_CURRENT_DESKTOP (as wmctrl -s sends it) and, with
//                        --keys, by the two key combinations (to the second
//                        desktop, back to the first; e.g. super+F2 super+F1).
//                        Each operation is done when every window's map
//                        state (its own and its frame's) is as it should be;
//                        reports the median of --rounds rounds, the time until
//                        _NET_CURRENT_DESKTOP changed, and the CPU the manager
//                        and the server spent until both were quiet again.
//                        --around CMD runs CMD with the operation's name and
//                        "begin" or "end" around each (to toggle a profiler).
//                        With --fullscreen K (a screen of two outputs side by
//                        side, as bench/monitor-change sets it up) the N
//                        windows stand on the left half, K fullscreen windows
//                        are mapped on the right one, and only the raises are
//                        measured (op raise-fsK): work on one monitor with
//                        videos on the other.
// --monitors N           on a server with a second RandR output that is on
//                        (--output NAME, built-in DUMMY1: Xorg's dummy driver,
//                        as bench/monitor-change sets it up), maps N windows
//                        over both outputs, then turns that output off and on
//                        again --rounds times. Reports per change the median
//                        time until _NET_DESKTOP_GEOMETRY changed, until the
//                        manager was quiet again, and the CPU the manager and
//                        the server spent meanwhile (from schedstat, in
//                        microseconds: a change costs less than a clock tick).
// --startup COMMAND ...  starts a window manager and measures until its
//                        supporting-WM check window is announced; it is left
//                        running (its output to --log FILE) and its pid printed.
//
// --resize N            resizes one window by N pointer motions with the
//                        modifier (--mod, built-in super) and button 3 held,
//                        --rate motions a second (built-in 500), and reports
//                        the manager's CPU per motion; once a small window
//                        (300x200), once a large one (1400x800), or each
//                        --size given
//
//   map_windows [N ...] [--pid PID] [--server-pid PID] [--churn RATE SECONDS] [--flood N] [--property-floods]
//               [--desktops N [--rounds R] [--keys COMBO COMBO] [--cycle-key COMBO] [--around CMD]
//                             [--fullscreen K]]
//               [--resize N [--mod COMBO] [--rate R] [--size WxH ...]]
//               [--monitors N [--rounds R] [--output NAME]]
//   map_windows [--log FILE] --startup COMMAND [ARG ...]
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <algorithm>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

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
        window_type, type_normal, current_desktop, showing_desktop, wm_desktop;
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
        auto now = Clock::now();
        if (now > deadline) return false;
        xcb_generic_event_t* ev = xcb_poll_for_event(c);
        if (!ev) {
            if (xcb_connection_has_error(c)) return false;
            // Waits for the socket, not for ever: a manager that died sends nothing.
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&p, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1);
            continue;
        }
        on_event(ev);
        free(ev);
    }
    return true;
}

// Creates n windows staggered across the screen, with what a typical client
// sets, unmapped.
std::vector<xcb_window_t> create_windows(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, uint32_t n,
                                         std::optional<int> width = std::nullopt) {
    std::vector<xcb_window_t> wins(n);
    // Staggered so frames overlap as real ones do: frames stacked at 0,0 hide
    // most of the server's clipping cost.
    int span_x = std::max(1, width.value_or(s->width_in_pixels) - 300),
        span_y = std::max(1, int(s->height_in_pixels) - 200);
    for (uint32_t i = 0; i < n; ++i) {
        auto& w = wins[i];
        w = xcb_generate_id(c);
        uint32_t values[] = {s->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        auto x = int16_t((i * 37) % uint32_t(span_x)), y = int16_t((i * 23) % uint32_t(span_y));
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, x, y, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        set_typical_properties(c, atoms, w, i);
    }
    return wins;
}

// Maps the windows at once and waits until every one is framed (reparented
// away from the root) and listed in _NET_CLIENT_LIST.
bool map_and_wait(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, const std::vector<xcb_window_t>& wins) {
    std::unordered_set<xcb_window_t> ours(wins.begin(), wins.end());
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
    // Reading the list only once every window is framed keeps the bench's own
    // round trips out of the window manager's way.
    bool ok = pump(c, [&](xcb_generic_event_t* ev) {
        uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY) {
            auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(ev);
            if (ours.count(r->window) && r->parent != s->root) framed.insert(r->window);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            if (p->window == s->root && p->atom == atoms.client_list) list_dirty = true;
        }
    }, [&] {
        if (framed.size() < wins.size()) return false;
        if (list_dirty || listed == 0) {
            list_dirty = false;
            listed = count_listed();
        }
        return listed == wins.size();
    }, std::chrono::seconds(120));
    if (!ok)
        std::fprintf(stderr, "map_windows: %zu windows: only %zu framed, %zu listed before the time limit\n",
                     wins.size(), framed.size(), listed);
    return ok;
}

int run_one(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, uint32_t n, std::optional<pid_t> pid,
            std::optional<pid_t> server) {
    std::vector<xcb_window_t> wins = create_windows(c, s, atoms, n);
    auto before = pid ? proc_usage(*pid) : std::nullopt;
    auto server_before = server ? proc_usage(*server) : std::nullopt;
    auto start = Clock::now();
    bool ok = map_and_wait(c, s, atoms, wins);
    double map_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!ok) return 1;
    auto mid = pid ? proc_usage(*pid) : std::nullopt;
    auto server_mid = server ? proc_usage(*server) : std::nullopt;

    auto destroy_start = Clock::now();
    for (auto w : wins) xcb_destroy_window(c, w);
    xcb_flush(c);
    std::unordered_set<xcb_window_t> ours(wins.begin(), wins.end());
    bool list_dirty = true;
    ok = pump(c, [&](xcb_generic_event_t* ev) {
        if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
        if (p->window == s->root && p->atom == atoms.client_list) list_dirty = true;
    }, [&] {
        if (!list_dirty) return false;
        list_dirty = false;
        size_t k = 0;
        for (uint32_t w : get_u32(c, s->root, atoms.client_list, 1u << 20)) k += ours.count(w);
        return k == 0;
    }, std::chrono::seconds(120));
    double destroy_ms = std::chrono::duration<double, std::milli>(Clock::now() - destroy_start).count();
    auto after = pid ? proc_usage(*pid) : std::nullopt;

    std::printf("windows=%u map_ms=%.1f map_us_per_window=%.1f destroy_ms=%.1f%s", n, map_ms, map_ms * 1000 / n,
                destroy_ms, ok ? "" : " (destroy timed out)");
    if (before && mid && after) {
        ProcUsage b = *before, m = *mid, a = *after;
        // Memory per window: what the resident set grew by while they came.
        std::printf(" wm_cpu_map_ms=%.0f wm_cpu_destroy_ms=%.0f wm_rss_kb=%ld wm_peak_rss_kb=%ld wm_kib_per_window=%.2f",
                    m.cpu_ms - b.cpu_ms, a.cpu_ms - m.cpu_ms, m.rss_kb, a.peak_rss_kb,
                    double(m.rss_kb - b.rss_kb) / n);
    }
    if (server_before && server_mid) std::printf(" server_cpu_map_ms=%.0f", server_mid->cpu_ms - server_before->cpu_ms);
    std::printf("\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// One managed window to retitle; returns 0 when it could not be framed.
xcb_window_t framed_window(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, uint16_t width = 300,
                           uint16_t height = 200) {
    xcb_window_t w = xcb_generate_id(c);
    uint32_t values[] = {s->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, 100, 100, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    set_typical_properties(c, atoms, w, 0);
    bool framed = false;
    auto on_event = [&](xcb_generic_event_t* ev) {
        if ((ev->response_type & 0x7f) != XCB_REPARENT_NOTIFY) return;
        auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(ev);
        if (r->window == w) framed = r->parent != s->root;
    };
    // A manager that announces its check window before it takes the root's
    // map requests, or drops those that come while it starts, leaves the
    // window as it was: it is mapped again while it is still on the root.
    xcb_map_window(c, w);
    xcb_flush(c);
    for (int tries = 0; tries < 20 && !framed; ++tries) {
        pump(c, on_event, [&] { return framed; }, std::chrono::seconds(1));
        if (framed) break;
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        const bool on_root = tree && tree->parent == s->root;
        free(tree);
        if (!on_root) continue;  // framed meanwhile: its notice is on the way
        xcb_unmap_window(c, w);
        xcb_map_window(c, w);
        xcb_flush(c);
    }
    return framed ? w : 0;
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

// ---- Floods of property changes that ask nothing of the screen.

// The time until a window mapped at a flood's end is framed and listed.
bool report_after_flood(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, const char* what,
                        uint32_t changes, Clock::time_point start) {
    xcb_flush(c);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const double sent_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    auto late = create_windows(c, s, atoms, 1);
    const auto mapped = Clock::now();
    const bool ok = map_and_wait(c, s, atoms, late);
    const double framed_ms = std::chrono::duration<double, std::milli>(Clock::now() - mapped).count();
    std::printf("%s changes=%u sent_ms=%.0f framed_ms=%.1f%s\n", what, changes, sent_ms, framed_ms,
                ok ? "" : " (timed out)");
    std::fflush(stdout);
    xcb_destroy_window(c, late[0]);
    return ok;
}

// WM_HINTS changes that leave the icon alone, on a window with a 1 MB
// _NET_WM_ICON; then strut changes spread over 200 managed windows.
int run_property_floods(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms) {
    auto set = [&](xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::vector<uint32_t>& v) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, uint32_t(v.size()), v.data());
    };
    auto iconic = create_windows(c, s, atoms, 1);
    std::vector<uint32_t> icon{511, 511};
    icon.resize(2 + 511 * 511, 0xff3366ccu);
    set(iconic[0], intern(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, icon);
    if (!map_and_wait(c, s, atoms, iconic)) return 1;
    constexpr uint32_t INPUT = 1, URGENCY = 256, HINTS = 1000, STRUTS = 2000, OWNERS = 200;
    auto start = Clock::now();
    for (uint32_t i = 0; i < HINTS; ++i)
        set(iconic[0], XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, {INPUT | (i % 2 ? 0 : URGENCY), 1, 0, 0, 0, 0, 0, 0, 0});
    bool ok = report_after_flood(c, s, atoms, "hints_flood", HINTS, start);

    auto owners = create_windows(c, s, atoms, OWNERS);
    if (!map_and_wait(c, s, atoms, owners)) return 1;
    const xcb_atom_t strut = intern(c, "_NET_WM_STRUT");
    start = Clock::now();
    for (uint32_t i = 0; i < STRUTS; ++i) set(owners[i % OWNERS], strut, XCB_ATOM_CARDINAL, {0, 0, 0, (i % 7) * 5});
    ok = report_after_flood(c, s, atoms, "strut_flood", STRUTS, start) && ok;

    xcb_destroy_window(c, iconic[0]);
    for (auto w : owners) xcb_destroy_window(c, w);
    xcb_flush(c);
    return ok ? 0 : 1;
}

// ---- Desktop switching and show-desktop.

// Key symbols of the names a combination such as "super+F2" or
// "ctrl+alt+2" uses.
std::optional<uint32_t> keysym_of(std::string name) {
    for (auto& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (name == "super" || name == "mod4") return 0xffeb;
    if (name == "ctrl" || name == "control") return 0xffe3;
    if (name == "alt" || name == "mod1") return 0xffe9;
    if (name == "shift") return 0xffe1;
    if (name == "tab") return 0xff09;
    if (name.size() >= 2 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12) return 0xffbe + uint32_t(n - 1);
    }
    if (name.size() == 1 && std::isprint(static_cast<unsigned char>(name[0]))) return uint32_t(name[0]);
    return std::nullopt;
}

// The key codes of a combination, modifiers first; empty when a key has no
// code on this server.
std::vector<xcb_keycode_t> keycodes_of(xcb_connection_t* c, const std::string& combo) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    auto* map = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    if (!map) return {};
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    std::vector<xcb_keycode_t> out;
    std::istringstream parts(combo);
    for (std::string part; std::getline(parts, part, '+');) {
        auto sym = keysym_of(part);
        std::optional<xcb_keycode_t> code;
        for (int k = 0; sym && !code && k < count; ++k)
            for (int j = 0; j < map->keysyms_per_keycode; ++j)
                if (syms[k * map->keysyms_per_keycode + j] == *sym) {
                    code = xcb_keycode_t(setup->min_keycode + k);
                    break;
                }
        if (!code) {
            free(map);
            std::fprintf(stderr, "map_windows: no key code for \"%s\" in %s\n", part.c_str(), combo.c_str());
            return {};
        }
        out.push_back(*code);
    }
    free(map);
    return out;
}

void press_combo(xcb_connection_t* c, const std::vector<xcb_keycode_t>& codes) {
    for (auto k : codes) xcb_test_fake_input(c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void client_message(xcb_connection_t* c, const xcb_screen_t* s, xcb_window_t w, xcb_atom_t type,
                    std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = type;
    size_t i = 0;
    for (uint32_t v : data) ev.data.data32[i++] = v;
    xcb_send_event(c, 0, s->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// What the user sees of each window, followed through map and unmap events:
// a window is on screen while it and the child of the root holding it (its
// frame) are mapped, whatever else a manager does to hide it.
class Visibility {
public:
    Visibility(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, std::vector<xcb_window_t> wins)
        : c_(c), s_(s), atoms_(atoms), wins_(std::move(wins)) {
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, s->root, XCB_CW_EVENT_MASK, &mask);
        // Walk each window up to the root, one level for all at a time.
        std::vector<xcb_window_t> at = wins_;
        std::vector<size_t> open(wins_.size());
        for (size_t i = 0; i < open.size(); ++i) open[i] = i;
        while (!open.empty()) {
            std::vector<xcb_query_tree_cookie_t> ck;
            for (size_t i : open) ck.push_back(xcb_query_tree(c, at[i]));
            std::vector<size_t> next;
            for (size_t k = 0; k < open.size(); ++k) {
                auto* r = xcb_query_tree_reply(c, ck[k], nullptr);
                if (r && r->parent != s->root && r->parent != XCB_NONE) {
                    at[open[k]] = r->parent;
                    next.push_back(open[k]);
                }
                free(r);
            }
            open = std::move(next);
        }
        for (size_t i = 0; i < wins_.size(); ++i) {
            top_[wins_[i]] = at[i];
            under_[at[i]].push_back(wins_[i]);
        }
        refresh();
    }

    // Asks the server where every window stands; true when the events told
    // the same.
    bool refresh() {
        std::vector<xcb_get_window_attributes_cookie_t> ck;
        for (auto w : wins_) ck.push_back(xcb_get_window_attributes(c_, w));
        std::vector<xcb_get_window_attributes_cookie_t> tk;
        std::vector<xcb_window_t> tops;
        for (auto& [t, ws] : under_) {
            tops.push_back(t);
            tk.push_back(xcb_get_window_attributes(c_, t));
        }
        bool agreed = true;
        for (size_t i = 0; i < wins_.size(); ++i) {
            auto* r = xcb_get_window_attributes_reply(c_, ck[i], nullptr);
            bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
            if (viewable != shown(wins_[i])) agreed = false;
            mapped_[wins_[i]] = r && r->map_state != XCB_MAP_STATE_UNMAPPED;
            free(r);
        }
        for (size_t i = 0; i < tops.size(); ++i) {
            auto* r = xcb_get_window_attributes_reply(c_, tk[i], nullptr);
            mapped_[tops[i]] = r && r->map_state != XCB_MAP_STATE_UNMAPPED;
            free(r);
        }
        return agreed;
    }

    bool shown(xcb_window_t w) const { return at(w) && at(top_.at(w)); }

    struct Outcome {
        bool ok = false;
        double done_ms = 0;       // every window as wanted
        double publish_ms = -1;   // _NET_CURRENT_DESKTOP changed, if it did
    };

    // Sends the request and waits until shown(w) == want(w) for every window
    // and, when asked, _NET_CURRENT_DESKTOP changed.
    template <class Want>
    Outcome measure(const std::function<void()>& send, Want want, bool publishes = false) {
        // What the last operation left queued belongs to it.
        while (auto* ev = xcb_poll_for_event(c_)) free(ev);
        size_t wrong = 0;
        for (auto w : wins_) wrong += shown(w) != want(w);
        Outcome out;
        out.done_ms = -1;
        auto start = Clock::now();
        send();
        xcb_flush(c_);
        auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
        auto set = [&](xcb_window_t win, bool mapped) {
            auto it = mapped_.find(win);
            if (it == mapped_.end() || it->second == mapped) return;
            std::vector<std::pair<xcb_window_t, bool>> before;
            auto affected = [&]() -> std::vector<xcb_window_t> {
                if (auto u = under_.find(win); u != under_.end()) return u->second;
                if (top_.count(win)) return {win};
                return {};
            }();
            for (auto w : affected) wrong -= shown(w) != want(w);
            it->second = mapped;
            for (auto w : affected) wrong += shown(w) != want(w);
        };
        out.ok = pump(c_, [&](xcb_generic_event_t* ev) {
            uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) set(reinterpret_cast<xcb_map_notify_event_t*>(ev)->window, true);
            else if (type == XCB_UNMAP_NOTIFY) set(reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window, false);
            else if (type == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                if (p->window == s_->root && p->atom == atoms_.current_desktop && out.publish_ms < 0)
                    out.publish_ms = since();
            }
        }, [&] {
            if (wrong == 0 && out.done_ms < 0) out.done_ms = since();
            return wrong == 0 && (!publishes || out.publish_ms >= 0);
        }, std::chrono::seconds(60));
        return out;
    }

    const std::vector<xcb_window_t>& windows() const { return wins_; }
    // The child of the root that holds the window (its frame).
    xcb_window_t top_of(xcb_window_t w) const {
        auto it = top_.find(w);
        return it == top_.end() ? XCB_NONE : it->second;
    }

private:
    bool at(xcb_window_t w) const {
        auto it = mapped_.find(w);
        return it != mapped_.end() && it->second;
    }
    xcb_connection_t* c_;
    const xcb_screen_t* s_;
    const Atoms& atoms_;
    std::vector<xcb_window_t> wins_;
    std::unordered_map<xcb_window_t, xcb_window_t> top_;
    std::unordered_map<xcb_window_t, std::vector<xcb_window_t>> under_;
    std::unordered_map<xcb_window_t, bool> mapped_;
};

// Waits until neither process has used CPU for a while, so one operation's
// cost is not counted in the next: the manager may still paint after the
// last window showed.
void settle(std::optional<pid_t> a, std::optional<pid_t> b) {
    auto cpu = [&] {
        double t = 0;
        for (auto p : {a, b})
            if (p)
                if (auto u = proc_usage(*p)) t += u->cpu_ms;
        return t;
    };
    double last = cpu();
    auto quiet_since = Clock::now(), start = Clock::now();
    while (Clock::now() - quiet_since < std::chrono::milliseconds(150) && Clock::now() - start < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        double now = cpu();
        if (now != last) quiet_since = Clock::now();
        last = now;
    }
}

struct Samples {
    std::vector<double> ms, publish_ms, server_cpu_ms, wm_cpu_ms;
};

// N windows: show-desktop on and off with all of them, the lowest raised
// and, with a cycling key, the focus cycled, then half moved to the second
// desktop and switched to and back, by _NET_CURRENT_DESKTOP and by the keys
// of each combination given.
int run_desktops(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, uint32_t n, uint32_t rounds,
                 std::optional<pid_t> pid, std::optional<pid_t> server, const std::vector<std::string>& keys,
                 const char* around, const std::string& cycle_key, uint32_t fullscreen) {
    const int half = s->width_in_pixels / 2;
    std::vector<xcb_window_t> wins =
        create_windows(c, s, atoms, n, fullscreen ? std::optional<int>(half) : std::nullopt);
    if (!map_and_wait(c, s, atoms, wins)) return 1;
    std::vector<xcb_window_t> videos;
    if (fullscreen) {
        // Mapped last, so they hold the focus and stand over the panels there.
        videos = create_windows(c, s, atoms, fullscreen, 300);
        const xcb_atom_t state = intern(c, "_NET_WM_STATE"), full = intern(c, "_NET_WM_STATE_FULLSCREEN");
        for (size_t i = 0; i < videos.size(); ++i) {
            const int32_t at[] = {half + 100 + int32_t(i % 8) * 20, 100};
            xcb_configure_window(c, videos[i], XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, videos[i], state, XCB_ATOM_ATOM, 32, 1, &full);
        }
        if (!map_and_wait(c, s, atoms, videos)) return 1;
    }
    settle(pid, server);
    Visibility vis(c, s, atoms, wins);
    std::unordered_set<xcb_window_t> second;
    for (size_t i = 1; i < wins.size(); i += 2) second.insert(wins[i]);
    int status = 0;
    std::vector<std::pair<std::string, Samples>> rows;
    auto sample = [&](const std::string& op, const std::function<void()>& send, auto want) {
        if (around) std::system((std::string(around) + " " + op + " begin").c_str());
        auto b = pid ? proc_usage(*pid) : std::nullopt;
        auto sb = server ? proc_usage(*server) : std::nullopt;
        auto out = vis.measure(send, want, op.rfind("switch", 0) == 0);
        settle(pid, server);
        auto a = pid ? proc_usage(*pid) : std::nullopt;
        auto sa = server ? proc_usage(*server) : std::nullopt;
        if (around) std::system((std::string(around) + " " + op + " end").c_str());
        if (!out.ok || !vis.refresh()) {
            std::fprintf(stderr, "map_windows: %s: %s\n", op.c_str(),
                         out.ok ? "the windows' map states disagree with their events" : "not done within 60 s");
            status = 1;
            return false;
        }
        auto it = std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.first == op; });
        if (it == rows.end()) it = rows.insert(rows.end(), {op, {}});
        it->second.ms.push_back(out.done_ms);
        if (out.publish_ms >= 0) it->second.publish_ms.push_back(out.publish_ms);
        if (a && b) it->second.wm_cpu_ms.push_back(a->cpu_ms - b->cpu_ms);
        if (sa && sb) it->second.server_cpu_ms.push_back(sa->cpu_ms - sb->cpu_ms);
        return true;
    };
    auto all = [](bool v) { return [v](xcb_window_t) { return v; }; };
    auto on_desktop = [&](uint32_t d) { return [&second, d](xcb_window_t w) { return second.count(w) == (d == 1); }; };

    for (uint32_t r = 0; r < rounds && status == 0 && !fullscreen; ++r) {
        sample("showdesk-on", [&] { client_message(c, s, s->root, atoms.showing_desktop, {1}); }, all(false)) &&
            sample("showdesk-off", [&] { client_message(c, s, s->root, atoms.showing_desktop, {0}); }, all(true));
    }
    if (status) return status;

    // A raise is done when the window is the active one and its frame was
    // restacked (wherever the manager puts it).
    const xcb_atom_t active = intern(c, "_NET_ACTIVE_WINDOW");
    auto active_now = [&] {
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, s->root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t w = r && xcb_get_property_value_length(r) == 4 ? *static_cast<xcb_window_t*>(xcb_get_property_value(r))
                                                                      : XCB_NONE;
        free(r);
        return w;
    };
    auto sample_raise = [&](const std::string& op, const std::function<void()>& send) {
        if (around) std::system((std::string(around) + " " + op + " begin").c_str());
        while (auto* ev = xcb_poll_for_event(c)) free(ev);
        const xcb_window_t before = active_now();
        auto b = pid ? proc_usage(*pid) : std::nullopt;
        auto sb = server ? proc_usage(*server) : std::nullopt;
        auto start = Clock::now();
        send();
        xcb_flush(c);
        xcb_window_t now = before;
        std::unordered_set<xcb_window_t> restacked;
        double done_ms = -1;
        bool ok = pump(c, [&](xcb_generic_event_t* ev) {
            uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_CONFIGURE_NOTIFY) {
                auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
                if (e->event == s->root) restacked.insert(e->window);
            } else if (type == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                if (p->window == s->root && p->atom == active) now = active_now();
            }
        }, [&] {
            bool done = now != before && now != XCB_NONE && restacked.count(vis.top_of(now));
            if (done && done_ms < 0) done_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            return done;
        }, std::chrono::seconds(60));
        settle(pid, server);
        auto a = pid ? proc_usage(*pid) : std::nullopt;
        auto sa = server ? proc_usage(*server) : std::nullopt;
        if (around) std::system((std::string(around) + " " + op + " end").c_str());
        if (!ok) {
            std::fprintf(stderr, "map_windows: %s: not done within 60 s\n", op.c_str());
            status = 1;
            return false;
        }
        auto it = std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.first == op; });
        if (it == rows.end()) it = rows.insert(rows.end(), {op, {}});
        it->second.ms.push_back(done_ms);
        if (a && b) it->second.wm_cpu_ms.push_back(a->cpu_ms - b->cpu_ms);
        if (sa && sb) it->second.server_cpu_ms.push_back(sa->cpu_ms - sb->cpu_ms);
        return true;
    };
    // The lowest window each time, as a task bar asks for it.
    const std::string raise_op = fullscreen ? "raise-fs" + std::to_string(fullscreen) : "raise";
    for (uint32_t r = 0; r < rounds && status == 0; ++r)
        if (!sample_raise(raise_op, [&] { client_message(c, s, wins[r % wins.size()], active, {2, XCB_CURRENT_TIME, 0}); }))
            break;
    if (fullscreen) {
        for (auto& [op, smp] : rows) {
            std::printf("op=%s windows=%u rounds=%zu ms=%.2f", op.c_str(), n, smp.ms.size(), median(smp.ms));
            if (!smp.server_cpu_ms.empty()) std::printf(" server_cpu_ms=%.0f", median(smp.server_cpu_ms));
            if (!smp.wm_cpu_ms.empty()) std::printf(" wm_cpu_ms=%.0f", median(smp.wm_cpu_ms));
            std::printf("\n");
        }
        std::fflush(stdout);
        for (auto w : wins) xcb_destroy_window(c, w);
        for (auto w : videos) xcb_destroy_window(c, w);
        xcb_flush(c);
        return status;
    }
    if (!cycle_key.empty() && status == 0) {
        auto codes = keycodes_of(c, cycle_key);
        if (codes.empty()) return 1;
        for (uint32_t r = 0; r < rounds && status == 0; ++r)
            if (!sample_raise("cycle", [&] { press_combo(c, codes); })) break;
    }
    if (status) return status;
    // Half of them to the second desktop; not measured.
    auto moved = vis.measure([&] {
        for (auto w : second) client_message(c, s, w, atoms.wm_desktop, {1, 2});
    }, on_desktop(0));
    settle(pid, server);
    if (!moved.ok || !vis.refresh()) {
        std::fprintf(stderr, "map_windows: moving windows to the second desktop failed\n");
        return 1;
    }
    for (uint32_t r = 0; r < rounds && status == 0; ++r)
        for (uint32_t d : {1u, 0u})
            if (!sample("switch-msg", [&] { client_message(c, s, s->root, atoms.current_desktop, {d, XCB_CURRENT_TIME}); },
                        on_desktop(d)))
                break;
    if (keys.size() == 2 && status == 0) {
        auto to_second = keycodes_of(c, keys[0]), to_first = keycodes_of(c, keys[1]);
        if (to_second.empty() || to_first.empty()) return 1;
        for (uint32_t r = 0; r < rounds && status == 0; ++r)
            for (uint32_t d : {1u, 0u})
                if (!sample("switch-key", [&] { press_combo(c, d == 1 ? to_second : to_first); }, on_desktop(d)))
                    break;
    }
    for (auto& [op, smp] : rows) {
        std::printf("op=%s windows=%u rounds=%zu ms=%.1f", op.c_str(), n, smp.ms.size(), median(smp.ms));
        if (!smp.publish_ms.empty()) std::printf(" publish_ms=%.1f", median(smp.publish_ms));
        if (!smp.server_cpu_ms.empty()) std::printf(" server_cpu_ms=%.0f", median(smp.server_cpu_ms));
        if (!smp.wm_cpu_ms.empty()) std::printf(" wm_cpu_ms=%.0f", median(smp.wm_cpu_ms));
        std::printf("\n");
    }
    std::fflush(stdout);
    for (auto w : wins) xcb_destroy_window(c, w);
    xcb_flush(c);
    return status;
}

// ---- Resize drags.

// One managed window of width x height resized by the pointer: the modifier
// held, button 3 pressed inside the window, then `n` motions at `rate` a
// second, each one pixel further right and down (out 300 px, then back, then
// out again), so every motion changes the size. Reports the manager's and the
// server's CPU per motion, counted from the press until both are quiet after
// the release. A small window hides what a long title bar costs per motion.
int run_resize(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, uint16_t width, uint16_t height,
               uint32_t n, uint32_t rate, const std::string& mod, std::optional<pid_t> pid,
               std::optional<pid_t> server) {
    if (!pid) return std::fprintf(stderr, "map_windows: --resize needs the window manager's process\n"), 1;
    xcb_window_t w = framed_window(c, s, atoms, width, height);
    if (!w) return std::fprintf(stderr, "map_windows: resize window was not framed\n"), 1;
    auto mods = keycodes_of(c, mod);
    if (mods.empty()) return 1;
    settle(pid, server);
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, s->root, 0, 0), nullptr);
    if (!g || !t) return free(g), free(t), std::fprintf(stderr, "map_windows: resize window vanished\n"), 1;
    // Pressed in the lower right quarter: a manager that picks the nearest
    // corner resizes by the bottom right one too.
    const int px = t->dst_x + g->width * 3 / 4, py = t->dst_y + g->height * 3 / 4;
    free(g);
    free(t);
    auto motion = [&](int x, int y) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, s->root, int16_t(x), int16_t(y), 0);
    };
    motion(px, py);
    xcb_flush(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto before = proc_usage(*pid);
    auto server_before = server ? proc_usage(*server) : std::nullopt;
    for (auto k : mods) xcb_test_fake_input(c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    auto start = Clock::now();
    for (uint32_t k = 0; k < n; ++k) {
        const int step = int(k % 600), d = step < 300 ? step + 1 : 599 - step;
        motion(px + d, py + d);
        xcb_flush(c);
        std::this_thread::sleep_until(start + std::chrono::microseconds(1000000ull * (k + 1) / rate));
    }
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    double wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    settle(pid, server);
    auto after = proc_usage(*pid);
    auto server_after = server ? proc_usage(*server) : std::nullopt;
    auto* grown = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    const bool resized = grown && grown->width != width;
    free(grown);
    xcb_destroy_window(c, w);
    xcb_flush(c);
    if (!before || !after) return 1;
    std::printf("resize-%ux%u motions=%u rate=%u wall_ms=%.0f wm_cpu_ms=%.0f wm_us_per_motion=%.0f", width, height, n,
                rate, wall_ms, after->cpu_ms - before->cpu_ms, 1000.0 * (after->cpu_ms - before->cpu_ms) / n);
    if (server_before && server_after)
        std::printf(" server_us_per_motion=%.0f", 1000.0 * (server_after->cpu_ms - server_before->cpu_ms) / n);
    std::printf("%s\n", resized ? "" : " (the window kept its size)");
    std::fflush(stdout);
    return resized ? 0 : 1;
}

// ---- Monitor changes.

// A process's time on the CPU in microseconds, from schedstat: finer than
// the clock ticks of /proc/PID/stat.
std::optional<double> cpu_us(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (!(f >> ns)) return std::nullopt;
    return double(ns) / 1000.0;
}

// One RandR output that is on, and what turning it off and on again takes.
struct Output {
    xcb_randr_output_t output = 0;
    xcb_randr_crtc_t crtc = 0;
    xcb_randr_mode_t mode = 0;
    int16_t x = 0, y = 0;
    uint16_t rotation = XCB_RANDR_ROTATION_ROTATE_0;
    uint16_t full_w = 0, full_h = 0, full_mm_w = 0, full_mm_h = 0;  // the screen with it on
    uint16_t rest_w = 0, rest_h = 0, rest_mm_w = 0, rest_mm_h = 0;  // the screen without it
};

std::optional<Output> find_output(xcb_connection_t* c, const xcb_screen_t* s, const std::string& name) {
    auto* res = xcb_randr_get_screen_resources_reply(c, xcb_randr_get_screen_resources(c, s->root), nullptr);
    if (!res) return std::nullopt;
    std::optional<Output> out;
    auto* outputs = xcb_randr_get_screen_resources_outputs(res);
    for (int i = 0; i < xcb_randr_get_screen_resources_outputs_length(res) && !out; ++i) {
        auto* info = xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], res->config_timestamp), nullptr);
        if (info && info->crtc &&
            std::string(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                        size_t(xcb_randr_get_output_info_name_length(info))) == name)
            out = Output{outputs[i], info->crtc};
        free(info);
    }
    if (out) {
        // The screen without it spans the other crtcs that are on.
        int32_t rest_w = 1, rest_h = 1;
        auto* crtcs = xcb_randr_get_screen_resources_crtcs(res);
        for (int i = 0; i < xcb_randr_get_screen_resources_crtcs_length(res); ++i) {
            auto* ci = xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, crtcs[i], res->config_timestamp),
                                                     nullptr);
            if (ci && crtcs[i] == out->crtc) {
                out->mode = ci->mode;
                out->x = ci->x;
                out->y = ci->y;
                out->rotation = ci->rotation;
            } else if (ci && ci->mode) {
                rest_w = std::max<int32_t>(rest_w, ci->x + ci->width);
                rest_h = std::max<int32_t>(rest_h, ci->y + ci->height);
            }
            free(ci);
        }
        out->full_w = s->width_in_pixels;
        out->full_h = s->height_in_pixels;
        out->full_mm_w = s->width_in_millimeters;
        out->full_mm_h = s->height_in_millimeters;
        out->rest_w = uint16_t(rest_w);
        out->rest_h = uint16_t(rest_h);
        out->rest_mm_w = uint16_t(uint32_t(s->width_in_millimeters) * rest_w / std::max<uint16_t>(out->full_w, 1));
        out->rest_mm_h = uint16_t(uint32_t(s->height_in_millimeters) * rest_h / std::max<uint16_t>(out->full_h, 1));
    }
    free(res);
    return out;
}

// Turns the output off (shrinking the screen after) or on (growing it
// first), as xrandr does, then asks for the screen resources the way
// xrandr -q does: the dummy driver reports a change only then.
void switch_output(xcb_connection_t* c, const xcb_screen_t* s, const Output& o, bool on) {
    if (on) xcb_randr_set_screen_size(c, s->root, o.full_w, o.full_h, o.full_mm_w, o.full_mm_h);
    xcb_randr_output_t outs[] = {o.output};
    xcb_randr_set_crtc_config(c, o.crtc, XCB_CURRENT_TIME, XCB_CURRENT_TIME, on ? o.x : 0, on ? o.y : 0,
                              on ? o.mode : XCB_NONE, o.rotation, on ? 1 : 0, outs);
    if (!on) xcb_randr_set_screen_size(c, s->root, o.rest_w, o.rest_h, o.rest_mm_w, o.rest_mm_h);
    free(xcb_randr_get_screen_resources_reply(c, xcb_randr_get_screen_resources(c, s->root), nullptr));
}

// N windows over both outputs; the output turned off and on `rounds` times.
// Each change is done when the manager has used no CPU for 200 ms; its time
// is until the last CPU it used.
int run_monitors(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, uint32_t n, uint32_t rounds,
                 const std::string& name, std::optional<pid_t> pid, std::optional<pid_t> server) {
    if (!pid) return std::fprintf(stderr, "map_windows: --monitors needs the window manager's process\n"), 1;
    auto o = find_output(c, s, name);
    if (!o) return std::fprintf(stderr, "map_windows: no output %s that is on\n", name.c_str()), 1;
    std::vector<xcb_window_t> wins = create_windows(c, s, atoms, n);
    if (!map_and_wait(c, s, atoms, wins)) return 1;
    settle(pid, server);
    const xcb_atom_t geometry = intern(c, "_NET_DESKTOP_GEOMETRY");
    std::vector<std::pair<std::string, Samples>> rows{{"monitor-off", {}}, {"monitor-on", {}}};
    for (uint32_t r = 0; r < rounds; ++r)
        for (bool on : {false, true}) {
            while (auto* ev = xcb_poll_for_event(c)) free(ev);
            Samples& smp = rows[on ? 1 : 0].second;
            auto b = cpu_us(*pid), sb = server ? cpu_us(*server) : std::nullopt;
            auto start = Clock::now();
            switch_output(c, s, *o, on);
            xcb_flush(c);
            auto since = [&](Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - start).count(); };
            double publish_ms = -1;
            bool ok = pump(c, [&](xcb_generic_event_t* ev) {
                if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                if (p->window == s->root && p->atom == geometry && publish_ms < 0) publish_ms = since(Clock::now());
            }, [&] { return publish_ms >= 0; }, std::chrono::seconds(60));
            if (!ok) {
                std::fprintf(stderr, "map_windows: the monitor change was not published within 60 s\n");
                return 1;
            }
            // Quiet: no CPU for 200 ms, looked at every millisecond.
            double last = cpu_us(*pid).value_or(0);
            auto last_change = Clock::now();
            while (Clock::now() - last_change < std::chrono::milliseconds(200) &&
                   Clock::now() - start < std::chrono::seconds(60)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                double now = cpu_us(*pid).value_or(last);
                if (now != last) last_change = Clock::now();
                last = now;
            }
            smp.ms.push_back(since(last_change));
            smp.publish_ms.push_back(publish_ms);
            settle(pid, server);
            auto a = cpu_us(*pid), sa = server ? cpu_us(*server) : std::nullopt;
            if (a && b) smp.wm_cpu_ms.push_back((*a - *b) / 1000.0);
            if (sa && sb) smp.server_cpu_ms.push_back((*sa - *sb) / 1000.0);
        }
    for (auto& [op, smp] : rows) {
        std::printf("op=%s windows=%u rounds=%zu ms=%.2f publish_ms=%.2f wm_cpu_ms=%.2f", op.c_str(), n,
                    smp.ms.size(), median(smp.ms), median(smp.publish_ms), median(smp.wm_cpu_ms));
        if (!smp.server_cpu_ms.empty()) std::printf(" server_cpu_ms=%.2f", median(smp.server_cpu_ms));
        std::printf("\n");
    }
    std::fflush(stdout);
    for (auto w : wins) xcb_destroy_window(c, w);
    xcb_flush(c);
    return 0;
}

// ---- Start-up.

// Starts the command and measures until its supporting-WM check window is
// announced on the root; leaves it running and prints its process id.
int run_startup(xcb_connection_t* c, const xcb_screen_t* s, const Atoms& atoms, char** argv, const char* log) {
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, s->root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    auto start = Clock::now();
    pid_t child = fork();
    if (child < 0) return std::perror("map_windows: fork"), 1;
    if (child == 0) {
        int fd = open(log ? log : "/dev/null", O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        setsid();
        execvp(argv[0], argv);
        _exit(127);
    }
    bool seen = false;
    bool ok = pump(c, [&](xcb_generic_event_t* ev) {
        if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
        if (p->window == s->root && p->atom == atoms.check && p->state == XCB_PROPERTY_NEW_VALUE) seen = true;
    }, [&] { return seen; }, std::chrono::seconds(30));
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "map_windows: %s announced no check window\n", argv[0]);
        return 1;
    }
    std::printf("startup ms=%.1f pid=%d\n", ms, int(child));
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint32_t> counts;
    std::optional<pid_t> pid, server;
    uint32_t churn_rate = 0, churn_seconds = 0, flood = 0, desktops = 0, rounds = 3, resize = 0, resize_rate = 500,
             monitors = 0, fullscreen = 0;
    std::string output = "DUMMY1";
    bool property_floods = false;
    std::string resize_mod = "super";
    std::vector<std::pair<uint16_t, uint16_t>> resize_sizes;
    std::vector<std::string> keys;
    std::string cycle_key;
    char** startup = nullptr;
    const char* startup_log = nullptr;
    const char* around = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--pid" && i + 1 < argc) pid = pid_t(std::atoi(argv[++i]));
        else if (a == "--desktops" && i + 1 < argc) desktops = uint32_t(std::max(2, std::atoi(argv[++i])));
        else if (a == "--rounds" && i + 1 < argc) rounds = uint32_t(std::max(1, std::atoi(argv[++i])));
        else if (a == "--keys" && i + 2 < argc) keys = {argv[i + 1], argv[i + 2]}, i += 2;
        else if (a == "--cycle-key" && i + 1 < argc) cycle_key = argv[++i];
        else if (a == "--fullscreen" && i + 1 < argc) fullscreen = uint32_t(std::max(1, std::atoi(argv[++i])));
        else if (a == "--log" && i + 1 < argc) startup_log = argv[++i];
        else if (a == "--resize" && i + 1 < argc) resize = uint32_t(std::max(1, std::atoi(argv[++i])));
        else if (a == "--rate" && i + 1 < argc) resize_rate = uint32_t(std::max(1, std::atoi(argv[++i])));
        else if (a == "--mod" && i + 1 < argc) resize_mod = argv[++i];
        else if (a == "--size" && i + 1 < argc) {
            unsigned w = 0, h = 0;
            if (std::sscanf(argv[++i], "%ux%u", &w, &h) != 2 || !w || !h || w > 4000 || h > 4000) {
                std::fprintf(stderr, "map_windows: --size wants WIDTHxHEIGHT\n");
                return 2;
            }
            resize_sizes.emplace_back(uint16_t(w), uint16_t(h));
        }
        else if (a == "--around" && i + 1 < argc) around = argv[++i];
        else if (a == "--monitors" && i + 1 < argc) monitors = uint32_t(std::max(1, std::atoi(argv[++i])));
        else if (a == "--output" && i + 1 < argc) output = argv[++i];
        else if (a == "--startup" && i + 1 < argc) {
            startup = argv + i + 1;
            break;
        }
        else if (a == "--server-pid" && i + 1 < argc) server = pid_t(std::atoi(argv[++i]));
        else if (a == "--churn" && i + 2 < argc) {
            churn_rate = uint32_t(std::max(1, std::atoi(argv[++i])));
            churn_seconds = uint32_t(std::max(1, std::atoi(argv[++i])));
        } else if (a == "--flood" && i + 1 < argc) flood = uint32_t(std::max(1, std::atoi(argv[++i])));
        else if (a == "--property-floods") property_floods = true;
        else if (a == "--help" || a == "-h") {
            std::printf("usage: map_windows [N ...] [--pid PID] [--server-pid PID] [--churn RATE SECONDS] [--flood N]\n"
                        "                   [--property-floods]\n"
                        "                   [--desktops N [--rounds R] [--keys COMBO1 COMBO2] [--cycle-key COMBO]\n"
                        "                                 [--around CMD] [--fullscreen K]]\n"
                        "                   [--resize N [--mod COMBO] [--rate R] [--size WxH ...]]\n"
                        "                   [--monitors N [--rounds R] [--output NAME]]\n"
                        "       map_windows [--log FILE] --startup COMMAND [ARG ...]\n");
            return 0;
        } else if (int v = std::atoi(a.c_str()); v > 0) counts.push_back(uint32_t(v));
        else {
            std::fprintf(stderr, "map_windows: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (counts.empty() && !churn_rate && !flood && !property_floods && !desktops && !resize && !monitors && !startup)
        counts = {100, 1000};
    if (!resize) resize_sizes.clear();
    else if (resize_sizes.empty()) resize_sizes = {{300, 200}, {1400, 800}};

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
                intern(c, "_NET_WM_WINDOW_TYPE"), intern(c, "_NET_WM_WINDOW_TYPE_NORMAL"),
                intern(c, "_NET_CURRENT_DESKTOP"), intern(c, "_NET_SHOWING_DESKTOP"),
                intern(c, "_NET_WM_DESKTOP")};
    if (startup) {
        int status = run_startup(c, s, atoms, startup, startup_log);
        xcb_disconnect(c);
        return status;
    }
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
    if (property_floods) status |= run_property_floods(c, s, atoms);
    if (desktops) status |= run_desktops(c, s, atoms, desktops, rounds, pid, server, keys, around, cycle_key, fullscreen);
    for (auto [w, h] : resize_sizes) status |= run_resize(c, s, atoms, w, h, resize, resize_rate, resize_mod, pid, server);
    if (monitors) status |= run_monitors(c, s, atoms, monitors, rounds, output, pid, server);
    xcb_disconnect(c);
    return status;
}
