// Restarting in place, as a user does after editing the configuration, or
// replacing the running instance: every window comes back where it was, at
// its size, on its desktop, in its states (each with the geometry it restores
// to) and in its group and tab order, however many times that happens.
#include <signal.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

// What the user sees of one window, and what pagers read of it.
struct Seen {
    int fx = 0, fy = 0, fw = 0, fh = 0;  // its frame
    int cw = 0, ch = 0;                  // the window itself
    bool shown = false;
    std::vector<uint32_t> desktop, states, wm_state;
    std::vector<xcb_window_t> group;  // the windows in its frame, in tab order
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    os << "frame " << s.fw << "x" << s.fh << "+" << s.fx << "+" << s.fy << ", client " << s.cw << "x" << s.ch
       << (s.shown ? ", shown" : ", hidden") << ", desktop";
    for (auto d : s.desktop) os << " " << d;
    os << ", states";
    for (auto a : s.states) os << " " << a;
    os << ", WM_STATE";
    for (auto v : s.wm_state) os << " " << v;
    os << ", group";
    for (auto w : s.group) os << " 0x" << std::hex << w << std::dec;
    return os;
}

class RestartTest : public WmTest {
protected:
    struct Geometry {
        int x = 0, y = 0, w = 0, h = 0;
        bool operator==(const Geometry&) const = default;
    };
    XServer::Options server_options() const override { return {.width = 1920, .height = 1080}; }

    xcb_window_t open(std::string_view title, std::string_view cls, std::string_view geometry) {
        auto [w, frame] = framed_xterm(title, {"-class", std::string(cls), "-geometry", std::string(geometry)});
        EXPECT_NE(frame, 0u) << title;
        windows.push_back(w);
        return w;
    }
    void run_ok(std::vector<std::string> argv) {
        auto r = x->run(argv);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    void wmctrl(xcb_window_t w, std::vector<std::string> args) {
        args.insert(args.begin(), {"wmctrl", "-i", "-r", std::to_string(w)});
        run_ok(args);
    }
    std::optional<Seen> seen(xcb_window_t w) {
        auto frame = parent_of(conn(), w);
        if (!frame || *frame == root()) return std::nullopt;
        auto fg = geometry_of(conn(), *frame);
        auto cg = geometry_of(conn(), w);
        if (!fg || !cg) return std::nullopt;
        Seen s{fg->x, fg->y, fg->width, fg->height, cg->width, cg->height, viewable(conn(), *frame)};
        s.desktop = property_u32(conn(), w, "_NET_WM_DESKTOP");
        s.states = property_u32(conn(), w, "_NET_WM_STATE");
        std::sort(s.states.begin(), s.states.end());
        s.wm_state = property_u32(conn(), w, "WM_STATE");
        if (!s.wm_state.empty()) s.wm_state.resize(1);
        std::map<uint32_t, xcb_window_t> tabs;
        for (xcb_window_t other : windows)
            if (parent_of(conn(), other) == frame) {
                auto t = property_u32(conn(), other, "_HALVANE_GROUP");
                tabs[t.size() == 2 ? t[1] : 99] = other;
            }
        for (auto [i, m] : tabs) s.group.push_back(m);
        return s;
    }
    std::map<xcb_window_t, std::optional<Seen>> screen() {
        std::map<xcb_window_t, std::optional<Seen>> out;
        for (xcb_window_t w : windows) out[w] = seen(w);
        return out;
    }
    // Every window framed again as it was in `before`, once it is or within the time.
    void expect_as_before(std::map<xcb_window_t, std::optional<Seen>>& before) {
        wait_until([&] { return screen() == before; });
        auto after = screen();
        for (xcb_window_t w : windows) {
            ASSERT_TRUE(after[w]) << "0x" << std::hex << w << " is not framed";
            EXPECT_EQ(*after[w], *before[w]) << "0x" << std::hex << w;
        }
    }
    Geometry frame_of(xcb_window_t w) {
        auto s = seen(w);
        return s ? Geometry{s->fx, s->fy, s->fw, s->fh} : Geometry{};
    }
    // Whether the window's _NET_WM_STATE lists the state, once it does or
    // within the time.
    bool comes_to(xcb_window_t w, std::string_view state, bool listed = true) {
        const uint32_t atom = intern_atom(conn(), state);
        return wait_until([&] {
            auto v = property_u32(conn(), w, "_NET_WM_STATE");
            return (std::find(v.begin(), v.end(), atom) != v.end()) == listed;
        });
    }
    bool frame_is(xcb_window_t w, Geometry g) {
        return wait_until([&] {
            auto s = seen(w);
            return s && Geometry{s->fx, s->fy, s->fw, s->fh} == g;
        });
    }

    // What a failure shows: the desktop count, the desktop shown, each
    // window as seen, and the log.
    std::string desktops_seen() {
        std::string out = ::testing::PrintToString(property_u32(conn(), root(), "_NET_NUMBER_OF_DESKTOPS")) +
                          " desktops, on " +
                          ::testing::PrintToString(property_u32(conn(), root(), "_NET_CURRENT_DESKTOP"));
        for (xcb_window_t w : windows) {
            auto s = seen(w);
            out += fmt::format("; 0x{:x} ", w) + (s ? ::testing::PrintToString(*s) : "unframed");
        }
        return out + "\n" + x->log_text();
    }

    // A Tk window and its dialog, and a terminal the user types in, each
    // framed and in `windows`.
    struct TkFamily {
        std::unique_ptr<TkWindow> tk;
        xcb_window_t main = 0, dialog = 0;
        Typist typed;
    };
    void tk_family(TkFamily& f) {
        f.tk = std::make_unique<TkWindow>(*x, "tk-main", "300x200+100+100");
        f.main = framed("tk-main").first;
        ASSERT_NE(f.main, 0u);
        f.tk->tcl("toplevel .d; wm title .d tk-dialog; wm geometry .d 200x100+150+150; wm transient .d .");
        f.dialog = framed("tk-dialog").first;
        ASSERT_NE(f.dialog, 0u);
        f.typed = typist("typed-in", "50x10+700+300");
        windows = {f.main, f.dialog, f.typed.client};
    }

    // Six desktops (by `config`), the fifth shown with its window, and a
    // window on the sixth.
    Child& start_on_five_and_six(std::string_view config) {
        Child& wm = start_wm(config);
        on_five = open("on-five", "A", "40x10+100+100");
        on_six = open("on-six", "B", "40x10+700+100");
        wmctrl(on_five, {"-t", "4"});
        wmctrl(on_six, {"-t", "5"});
        run_ok({"wmctrl", "-s", "4"});
        return wm;
    }
    bool left_on_five_and_six() {
        auto sa = seen(on_five), sb = seen(on_six);
        return property_u32(conn(), root(), "_NET_NUMBER_OF_DESKTOPS") == std::vector<uint32_t>{6} &&
               property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{4} && sa &&
               sa->desktop == std::vector<uint32_t>{4} && sa->shown && sb && sb->desktop == std::vector<uint32_t>{5} &&
               !sb->shown;
    }

    std::vector<xcb_window_t> windows;
    xcb_window_t on_five = 0, on_six = 0;
};

TEST_F(RestartTest, EveryWindowComesBackAsItWasAfterEachRestart) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n\"Super+d\" = \"detach\"\n");
    start_wm("auto-group = \"same-class\"\n");

    // Three tabs of one class; the last leaves for a group of its own, so
    // two groups of that class must not come back as one.
    xcb_window_t t1 = open("tab-one", "Tabs", "60x20+100+100");
    xcb_window_t t2 = open("tab-two", "Tabs", "60x20+100+100");
    xcb_window_t t3 = open("tab-three", "Tabs", "60x20+100+100");
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), t3) == parent_of(conn(), t1); })) << x->log_text();
    run_ok({"xdotool", "key", "super+d"});
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), t3) != parent_of(conn(), t1); })) << x->log_text();
    wmctrl(t2, {"-b", "add,above"});

    open("plain", "Plain", "50x10+900+40");
    xcb_window_t big = open("maxed", "Max", "50x10+300+500");
    Geometry big_before = frame_of(big);
    wmctrl(big, {"-b", "add,maximized_vert,maximized_horz"});
    xcb_window_t mini = open("minimized", "Mini", "40x8+700+300");
    run_ok({"xdotool", "windowminimize", std::to_string(mini)});
    xcb_window_t rolled = open("shaded", "Shade", "40x8+1200+600");
    Geometry rolled_before = frame_of(rolled);
    wmctrl(rolled, {"-b", "add,shaded"});
    xcb_window_t away = open("elsewhere", "Away", "40x8+500+700");
    wmctrl(away, {"-t", "2"});
    xcb_window_t full = open("full", "Full", "40x8+800+800");
    Geometry full_before = frame_of(full);
    wmctrl(full, {"-b", "add,fullscreen"});
    xcb_window_t both = open("both", "Both", "40x8+1500+100");
    Geometry both_before = frame_of(both);
    wmctrl(both, {"-b", "add,maximized_vert,maximized_horz"});
    ASSERT_TRUE(wait_until([&] { return frame_of(both).w == 1920; }));
    Geometry both_maximized = frame_of(both);
    wmctrl(both, {"-b", "add,fullscreen"});

    // Every request is handled once the last one shows: fullscreen, since
    // the maximized frame has the fullscreen geometry already.
    ASSERT_TRUE(comes_to(both, "_NET_WM_STATE_FULLSCREEN")) << x->log_text();
    ASSERT_TRUE(frame_is(both, {0, 0, 1920, 1080})) << x->log_text();
    ASSERT_TRUE(wait_until([&] { return !seen(mini) || !seen(mini)->shown; }));
    auto before = screen();
    for (auto& [w, s] : before) ASSERT_TRUE(s) << "0x" << std::hex << w << " is not framed";
    ASSERT_EQ(before[t3]->group.size(), 1u);
    ASSERT_EQ(before[t1]->group, (std::vector<xcb_window_t>{t1, t2}));

    // A restart in place, then a new instance that replaces it.
    for (size_t restarts = 1; restarts <= 2; ++restarts) {
        SCOPED_TRACE(restarts);
        if (restarts == 1)
            run_ok({"xdotool", "key", "super+shift+r"});
        else
            x->start_wm({"--replace"});
        ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "adopted 10 pre-existing") == restarts; },
                                startup_timeout))
            << x->log_text();
        expect_as_before(before);
    }

    // And each state ends with the geometry it had before it began.
    wmctrl(big, {"-b", "remove,maximized_vert,maximized_horz"});
    EXPECT_TRUE(frame_is(big, big_before)) << frame_of(big).w << "x" << frame_of(big).h;
    wmctrl(rolled, {"-b", "remove,shaded"});
    EXPECT_TRUE(frame_is(rolled, rolled_before));
    wmctrl(full, {"-b", "remove,fullscreen"});
    EXPECT_TRUE(frame_is(full, full_before));
    wmctrl(both, {"-b", "remove,fullscreen"});
    EXPECT_TRUE(comes_to(both, "_NET_WM_STATE_FULLSCREEN", false));
    EXPECT_TRUE(frame_is(both, both_maximized));
    wmctrl(both, {"-b", "remove,maximized_vert,maximized_horz"});
    EXPECT_TRUE(frame_is(both, both_before));
    run_ok({"xdotool", "windowactivate", std::to_string(mini)});
    EXPECT_TRUE(wait_until([&] { return seen(mini) && seen(mini)->shown; }));
}

// Every tab is mapped again when the windows go back to the root: the tab
// that was shown, not the first, is the one shown after a restart and after
// a new instance takes over.
TEST_F(RestartTest, TheActiveTabStaysActive) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    start_wm("auto-group = \"same-class\"\n");
    xcb_window_t t1 = open("tab-one", "Tabs", "60x20+100+100");
    xcb_window_t t2 = open("tab-two", "Tabs", "60x20+100+100");
    xcb_window_t t3 = open("tab-three", "Tabs", "60x20+100+100");
    ASSERT_TRUE(wait_until([&] { return seen(t1) && seen(t1)->group.size() == 3; })) << x->log_text();
    run_ok({"wmctrl", "-i", "-a", std::to_string(t2)});
    auto shown = [&] { return viewable(conn(), t2) && !viewable(conn(), t1) && !viewable(conn(), t3); };
    ASSERT_TRUE(wait_until(shown)) << x->log_text();

    for (size_t restarts = 1; restarts <= 2; ++restarts) {
        SCOPED_TRACE(restarts == 1 ? "restart" : "new instance");
        if (restarts == 1)
            run_ok({"xdotool", "key", "super+shift+r"});
        else
            x->start_wm({"--replace"});
        ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "adopted 3 pre-existing") == restarts; },
                               startup_timeout))
            << x->log_text();
        ASSERT_TRUE(wait_until([&] { return seen(t1) && seen(t1)->group.size() == 3; })) << x->log_text();
        EXPECT_EQ(seen(t1)->group, (std::vector<xcb_window_t>{t1, t2, t3}));
        EXPECT_TRUE(wait_until(shown)) << "shown: " << viewable(conn(), t1) << viewable(conn(), t2)
                                       << viewable(conn(), t3);
    }
}

// The window that had the focus has it again after a restart in place, and
// after the manager ends on a signal and a new one starts: not the window
// framed last, nor the one that had it at an earlier restart. A window a
// client focused while no manager ran keeps the focus.
TEST_F(RestartTest, TheFocusedWindowKeepsTheFocus) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    Child* wm = &start_wm();
    xcb_window_t first = open("focus-one", "One", "50x10+100+100");
    xcb_window_t second = open("focus-two", "Two", "50x10+700+300");
    xcb_window_t third = open("focus-three", "Three", "50x10+1300+500");
    auto focused_on = [&](xcb_window_t w) {
        auto* r = xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr);
        const xcb_window_t focus = r ? r->focus : 0;
        free(r);
        return active_window() == w && focus == w;
    };

    const struct {
        const char* name;
        xcb_window_t focused;       // by the manager, as asked
        xcb_window_t focused_after; // by a client, while no manager runs
    } roads[] = {{"restart", first, 0},
                 {"a signal, then a new instance", second, 0},
                 {"a signal, a window focused, then a new instance", first, third}};
    size_t restarts = 0;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        run_ok({"wmctrl", "-i", "-a", std::to_string(road.focused)});
        ASSERT_TRUE(wait_until([&] { return focused_on(road.focused); })) << x->log_text();
        if (restarts == 0) {
            run_ok({"xdotool", "key", "super+shift+r"});
        } else {
            wm->signal(SIGTERM);
            ASSERT_EQ(wm->wait(startup_timeout), 0) << x->log_text();
            if (road.focused_after != 0) {
                xcb_set_input_focus(conn(), XCB_INPUT_FOCUS_PARENT, road.focused_after, XCB_CURRENT_TIME);
                free(xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr));
            }
            wm = &x->start_wm();
        }
        ++restarts;
        ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "adopted 3 pre-existing") == restarts; },
                               startup_timeout))
            << x->log_text();
        // The new image has settled the focus once it answers.
        handled_by_wm(conn());
        const xcb_window_t want = road.focused_after != 0 ? road.focused_after : road.focused;
        EXPECT_TRUE(wait_until([&] { return focused_on(want); })) << "active 0x" << std::hex << active_window();
    }
}

// The user works on desktop 3 with a terminal there focused: after a restart
// in place, and after a new instance takes over, desktop 3 is shown, the
// terminal of desktop 1 hidden, and the one of desktop 3 is named active and
// gets what is typed.
TEST_F(RestartTest, TheDesktopShownAndTheWindowWithTheKeysComeBack) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    Child* wm = &start_wm();
    const Typist t1 = typist("on-one", "50x10+100+100");
    const Typist t3 = typist("on-three", "50x10+700+300");
    windows = {t1.client, t3.client};
    wmctrl(t3.client, {"-t", "2"});
    run_ok({"wmctrl", "-s", "2"});
    run_ok({"wmctrl", "-i", "-a", std::to_string(t3.client)});
    auto as_left = [&] {
        auto* r = xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr);
        const xcb_window_t focus = r ? r->focus : 0;
        free(r);
        return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{2} &&
               active_window() == t3.client && focus == t3.client && seen(t3.client) && seen(t3.client)->shown &&
               seen(t1.client) && !seen(t1.client)->shown;
    };
    ASSERT_TRUE(wait_until(as_left)) << x->log_text();
    const std::string letters[] = {"r", "n"};
    for (size_t restarts = 1; restarts <= 2; ++restarts) {
        SCOPED_TRACE(restarts == 1 ? "restart" : "new instance");
        const size_t loops = count_of(x->log_text(), "entering event loop");
        if (restarts == 1)
            run_ok({"xdotool", "key", "super+shift+r"});
        else
            wm = &x->start_wm({"--replace"});
        ASSERT_TRUE(x->wait_for_start(*wm, loops + 1)) << x->log_text();
        handled_by_wm(conn());
        EXPECT_TRUE(wait_until(as_left)) << "desktop " << ::testing::PrintToString(property_u32(conn(), root(), "_NET_CURRENT_DESKTOP"))
                                         << ", active 0x" << std::hex << active_window() << "\n" << x->log_text();
        ASSERT_NO_FATAL_FAILURE(type(letters[restarts - 1]));
        EXPECT_TRUE(wait_until([&] { return t3.received(letters[restarts - 1]); }));
        EXPECT_FALSE(t1.received(letters[restarts - 1]));
    }
}

// A Tk window and its dialog, and a terminal the user types in. Tk withdraws
// the dialog whenever its window is unmapped and maps it again when the
// window is, which happens as the window goes from one manager's frame to the
// next. Through five restarts in place and five new instances each stays on
// its desktop, framed and listed, hidden or shown as before, the desktop
// shown stays shown and the window that had the keys keeps them: the
// terminal, with the dialog on another desktop or beside it, or the dialog.
struct DialogCase {
    const char* name;
    bool elsewhere;  // the Tk window and its dialog on desktop 1, the terminal on desktop 2
    bool dialog_has_keys = false;
};
std::ostream& operator<<(std::ostream& os, const DialogCase& k) { return os << k.name; }
class DialogTest : public RestartTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogTest, ADialogStaysWithItsWindowAndTheKeysWhereTheyWere) {
    const DialogCase& k = GetParam();
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    Child* wm = &start_wm();
    TkFamily family;
    ASSERT_NO_FATAL_FAILURE(tk_family(family));
    const xcb_window_t main = family.main, dialog = family.dialog;
    const Typist& typed = family.typed;
    const uint32_t desktop = k.elsewhere ? 1 : 0;
    if (k.elsewhere) {
        wmctrl(typed.client, {"-t", "1"});
        run_ok({"wmctrl", "-s", "1"});
    }
    const xcb_window_t holder = k.dialog_has_keys ? dialog : typed.client;
    run_ok({"wmctrl", "-i", "-a", std::to_string(holder)});
    auto listed = [&](xcb_window_t w) {
        auto v = property_u32(conn(), root(), "_NET_CLIENT_LIST");
        return std::ranges::find(v, w) != v.end();
    };
    auto as_left_on_first = [&](xcb_window_t w) {
        auto s = seen(w);
        return s && s->shown == !k.elsewhere && s->desktop == std::vector<uint32_t>{0} && listed(w);
    };
    auto focus = [&] { return input_focus(conn()); };
    auto as_left = [&] {
        return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{desktop} &&
               active_window() == holder && focus() == holder && seen(typed.client) &&
               seen(typed.client)->shown && as_left_on_first(main) && as_left_on_first(dialog);
    };
    auto what_is_seen = [&] {
        std::ostringstream os;
        os << "desktop " << ::testing::PrintToString(property_u32(conn(), root(), "_NET_CURRENT_DESKTOP"))
           << ", active 0x" << std::hex << active_window() << ", focus 0x" << focus() << std::dec;
        for (xcb_window_t w : windows) {
            os << "\n0x" << std::hex << w << std::dec << ": ";
            if (auto s = seen(w))
                os << *s << (listed(w) ? ", listed" : ", not listed");
            else
                os << "not framed, WM_STATE " << ::testing::PrintToString(property_u32(conn(), w, "WM_STATE"));
        }
        return os.str();
    };
    ASSERT_TRUE(wait_until(as_left)) << what_is_seen() << "\n" << x->log_text();

    for (size_t round = 0; round < 10; ++round) {
        const bool in_place = round < 5;
        SCOPED_TRACE((in_place ? "restart " : "new instance ") + std::to_string(round % 5 + 1));
        ASSERT_NO_FATAL_FAILURE(take_over_again(in_place, wm));
        handled_by_wm(conn());
        // Tk takes its dialog down and maps it again as its window changes
        // frames: what is seen settles once that is done.
        EXPECT_TRUE(settles(what_is_seen, 1s));
        ASSERT_TRUE(wait_until(as_left)) << what_is_seen() << "\n" << x->log_text();
        if (holder != typed.client) continue;
        const std::string letter(1, char('a' + round));
        ASSERT_NO_FATAL_FAILURE(type(letter));
        EXPECT_TRUE(wait_until([&] { return typed.received(letter); })) << letter;
    }
}

INSTANTIATE_TEST_SUITE_P(Restart, DialogTest,
                         ::testing::Values(DialogCase{"OnAHiddenDesktop", true}, DialogCase{"BesideTheTerminal", false},
                                           DialogCase{"HoldingTheKeys", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Six desktops with windows on 5 and 6, then a typo in config.toml: a reload
// keeps the last good settings, and so do two restarts in place with the
// typo still there (the banner says so each time); once the file is mended
// and reloaded, nothing has moved. The hand-over leaves no file behind.
TEST_F(RestartTest, ATypoInConfigAtARestartKeepsItsLastGoodSettings) {
    write_file(x->config_dir() / "keys.toml",
               "[keys]\n\"Super+Shift+r\" = \"restart\"\n\"Super+r\" = \"reconfigure\"\n");
    const std::string good = "border-color = \"#102030\"\n[workspaces]\ncount = 6\n";
    Child* wm = &start_on_five_and_six(good);
    auto as_left = [&] { return left_on_five_and_six(); };
    ASSERT_TRUE(wait_until(as_left)) << desktops_seen();
    auto reloaded = [&] {
        const size_t before = count_of(x->log_text(), "config reloaded");
        run_ok({"xdotool", "key", "super+r"});
        ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "config reloaded") > before; })) << x->log_text();
        handled_by_wm(conn());
    };
    const std::string banner = "showing banner: ⚠ Halvane: config.toml not loaded (last good settings kept)";

    // A missing closing quote.
    write_file(x->config_dir() / "config.toml", "border-color = \"#102030\n[workspaces]\ncount = 6\n");
    ASSERT_NO_FATAL_FAILURE(reloaded());
    EXPECT_EQ(count_of(x->log_text(), banner), 1u) << x->log_text();
    EXPECT_TRUE(wait_until(as_left)) << desktops_seen();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(fmt::format("restart {}", round));
        const size_t loops = count_of(x->log_text(), "entering event loop");
        run_ok({"xdotool", "key", "super+shift+r"});
        ASSERT_TRUE(x->wait_for_start(*wm, loops + 1)) << x->log_text();
        handled_by_wm(conn());
        EXPECT_TRUE(wait_until(as_left)) << desktops_seen();
        EXPECT_TRUE(wait_until([&] { return count_of(x->log_text(), banner) == size_t(round) + 1; }))
            << x->log_text();
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(x->state_home() / "halvane")) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"halvane.log", "last-version"}));

    write_file(x->config_dir() / "config.toml", good);
    ASSERT_NO_FATAL_FAILURE(reloaded());
    EXPECT_TRUE(wait_until(as_left)) << desktops_seen();
}

// The same typo while the last good settings cannot be handed over (a
// directory left where the file goes): the restart is refused with a banner
// saying why, and the running instance keeps its 6 desktops and the windows
// on 5 and 6. Once the way is clear the restart goes through and keeps them;
// with every file good, a restart needs no hand-over and goes through anyway.
TEST_F(RestartTest, ATypoAtARestartThatCannotHandItsSettingsOverKeepsThem) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    const std::string good = "[workspaces]\ncount = 6\n";
    Child& wm = start_on_five_and_six(good);
    auto as_left = [&] { return left_on_five_and_six(); };
    ASSERT_TRUE(wait_until(as_left)) << desktops_seen();
    const fs::path blocker = x->state_home() / "halvane" / fmt::format("last-good-{}", wm.pid());
    fs::create_directories(blocker / "left-here");
    write_file(x->config_dir() / "config.toml", "[workspaces]\ncount = \"6\n");
    auto restart_key = [&] {
        const size_t loops = count_of(x->log_text(), "entering event loop");
        run_ok({"xdotool", "key", "super+shift+r"});
        return loops;
    };

    const size_t loops = restart_key();
    const std::string refused = "showing banner: ⚠ Halvane: restart refused: could not hand the last good settings "
                                "over: " + blocker.string() + ": ";
    ASSERT_TRUE(x->wait_for_log("halvane", refused)) << x->log_text();
    handled_by_wm(conn());
    EXPECT_EQ(count_of(x->log_text(), "entering event loop"), loops) << "no restart";
    EXPECT_TRUE(wm.running());
    EXPECT_TRUE(wait_until(as_left)) << desktops_seen();

    fs::remove_all(blocker);
    ASSERT_TRUE(x->wait_for_start(wm, restart_key() + 1)) << x->log_text();
    handled_by_wm(conn());
    EXPECT_TRUE(wait_until(as_left)) << desktops_seen();
    EXPECT_TRUE(x->wait_for_log("halvane", "config.toml not loaded (last good settings kept)")) << x->log_text();

    write_file(x->config_dir() / "config.toml", good);
    fs::create_directories(blocker / "left-here");
    ASSERT_TRUE(x->wait_for_start(wm, restart_key() + 1)) << x->log_text();
    handled_by_wm(conn());
    EXPECT_TRUE(wait_until(as_left)) << desktops_seen();
    EXPECT_EQ(count_of(x->log_text(), "restart refused"), 2u) << "the log line and the banner, once\n" << x->log_text();
}

// The desktop count lowered in the file, then a restart in place or a new
// instance: a window on a desktop that went lands on the last one left, shown
// there as the desktop it was on was shown; one on a desktop kept stays.
TEST_F(RestartTest, AWindowOnADesktopGoneAtARestartLandsOnTheLastOneLeft) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    Child* wm = &start_wm("[workspaces]\ncount = 6\n");
    const xcb_window_t a = open("on-two", "A", "40x10+100+100");
    const xcb_window_t b = open("on-six", "B", "40x10+700+100");
    wmctrl(a, {"-t", "1"});
    wmctrl(b, {"-t", "5"});
    run_ok({"wmctrl", "-s", "5"});
    auto as_left = [&](uint32_t count, uint32_t on_a, uint32_t on_b) {
        auto sa = seen(a), sb = seen(b);
        return property_u32(conn(), root(), "_NET_NUMBER_OF_DESKTOPS") == std::vector<uint32_t>{count} &&
               property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{on_b} && sa &&
               sa->desktop == std::vector<uint32_t>{on_a} && sa->shown == (on_a == on_b) && sb &&
               sb->desktop == std::vector<uint32_t>{on_b} && sb->shown;
    };
    ASSERT_TRUE(wait_until([&] { return as_left(6, 1, 5); })) << desktops_seen();
    const struct {
        const char* name;
        bool in_place;
        uint32_t count, on_a, on_b;
    } rows[] = {{"6 -> 4, restart", true, 4, 1, 3}, {"4 -> 2, new instance", false, 2, 1, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        write_file(x->config_dir() / "config.toml", fmt::format("[workspaces]\ncount = {}\n", r.count));
        ASSERT_NO_FATAL_FAILURE(take_over_again(r.in_place, wm));
        handled_by_wm(conn());
        EXPECT_TRUE(wait_until([&] { return as_left(r.count, r.on_a, r.on_b); })) << desktops_seen();
    }
}

// sofara: tabs [a terminal, a Tk program, a video] with the video shown and
// the Tk program hidden while its dialog waits for an answer. After a
// restart the window named active is a shown one and gets what is typed, and
// next-tab answers at once: no key is left with a hidden tab.
TEST_F(RestartTest, NoHiddenTabIsNamedOrGivenTheKeysInSofara) {
    write_file(x->config_dir("sofara") / "keys.toml",
               "[keys]\n\"Super+Tab\" = \"next-tab\"\n\"Super+Shift+r\" = \"restart\"\n");
    start_wm({}, true);
    const Typist term = typist("tv-term", "60x10+100+100");
    TkWindow tk(*x, "tv-tk", "400x300+100+100");
    const auto [program, frame] = framed("tv-tk");
    ASSERT_EQ(frame, term.frame) << "the Tk program did not join the group";
    tk.tcl("after idle {tk_messageBox -parent . -title tv-dialog -message waiting}");
    const xcb_window_t dialog = framed("tv-dialog").first;
    ASSERT_NE(dialog, 0u) << x->log_text("sofara");
    const Typist video = typist("tv-video", "60x10+100+100");
    ASSERT_EQ(video.frame, frame) << "the video did not join the group";
    windows = {term.client, program, video.client};
    ASSERT_TRUE(wait_until([&] { return unmapped(conn(), program) && active_window() == video.client; }))
        << x->log_text("sofara");

    const size_t loops = count_of(x->log_text("sofara"), "entering event loop");
    run_ok({"xdotool", "key", "super+shift+r"});
    ASSERT_TRUE(wait_until([&] { return count_of(x->log_text("sofara"), "entering event loop") > loops; },
                           startup_timeout))
        << x->log_text("sofara");
    ASSERT_TRUE(wait_until([&] { return seen(program) && seen(video.client) && seen(term.client); }))
        << x->log_text("sofara");
    handled_by_wm(conn());
    // Tk withdraws its dialog and maps it again as the screen changes hands:
    // what is named settles once it is done.
    EXPECT_TRUE(settles([&] { return active_window(); }, 1s));
    // The video was named, and shows.
    const xcb_window_t named = active_window();
    EXPECT_NE(named, program) << "a hidden tab is named active";
    EXPECT_EQ(named, video.client) << "0x" << std::hex << named << " is named\n" << x->log_text("sofara");
    auto shown_tab = [&] {
        for (xcb_window_t w : windows)
            if (viewable(conn(), w)) return w;
        return xcb_window_t(0);
    };
    ASSERT_EQ(shown_tab(), video.client) << x->log_text("sofara");
    ASSERT_NO_FATAL_FAILURE(type("w"));
    EXPECT_TRUE(wait_until([&] { return video.received("w"); })) << x->log_text("sofara");
    EXPECT_FALSE(term.received("w"));
    run_ok({"xdotool", "key", "super+Tab"});
    EXPECT_TRUE(wait_until([&] { return shown_tab() != video.client && shown_tab() != 0; }))
        << "next-tab did not answer\n" << x->log_text("sofara");
}

// A terminal its user withdrew while no manager ran (the server had mapped
// it as the manager before ended) stays withdrawn and unlisted when the next
// one starts; the window beside it is adopted.
TEST_F(RestartTest, AWindowWithdrawnWhileNoManagerRanIsNotAdopted) {
    Child* wm = &start_wm();
    const xcb_window_t kept = open("kept", "Kept", "50x10+100+100");
    const xcb_window_t gone = open("withdrawn", "Gone", "50x10+700+300");
    wm->signal(SIGTERM);
    ASSERT_EQ(wm->wait(startup_timeout), 0) << x->log_text();
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), gone) == root() && viewable(conn(), gone); }));
    xcb_unmap_window(conn(), gone);
    free(xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr));
    ASSERT_TRUE(unmapped(conn(), gone));

    const size_t loops = count_of(x->log_text(), "entering event loop");
    wm = &x->start_wm();
    ASSERT_TRUE(x->wait_for_start(*wm, loops + 1)) << x->log_text();
    ASSERT_TRUE(wait_until([&] { return seen(kept).has_value(); })) << x->log_text();
    handled_by_wm(conn());
    EXPECT_EQ(parent_of(conn(), gone), root());
    EXPECT_TRUE(unmapped(conn(), gone));
    const auto listed = property_u32(conn(), root(), "_NET_CLIENT_LIST");
    EXPECT_EQ(std::ranges::find(listed, gone), listed.end()) << "the withdrawn window is listed";
    EXPECT_NE(std::ranges::find(listed, kept), listed.end());
    EXPECT_EQ(count_of(x->log_text(), "adopted 1 pre-existing"), 1u) << x->log_text();
}

// Tk takes a dialog down as its window leaves one manager's frame and maps
// it again once the window is in the next one's; on a loaded machine the map
// comes only after the new manager has looked at the screen. The dialog is
// framed and shown then, but the terminal the user types in keeps the keys.
TEST_F(RestartTest, ADialogMappedAgainOnlyAfterATakeOverTakesNoKeys) {
    Child* wm = &start_wm();
    TkFamily family;
    ASSERT_NO_FATAL_FAILURE(tk_family(family));
    TkWindow& tk = *family.tk;
    const xcb_window_t main = family.main, dialog = family.dialog;
    const Typist& typed = family.typed;
    run_ok({"wmctrl", "-i", "-a", std::to_string(typed.client)});
    ASSERT_TRUE(wait_until([&] { return input_focus(conn()) == typed.client; }));

    wm->signal(SIGTERM);
    ASSERT_EQ(wm->wait(startup_timeout), 0) << x->log_text();
    ASSERT_TRUE(wait_until([&] { return parent_of(conn(), dialog) == root() && viewable(conn(), dialog); }));
    tk.tcl("wm withdraw .d");
    ASSERT_TRUE(wait_until([&] { return unmapped(conn(), dialog); }));

    const size_t loops = count_of(x->log_text(), "entering event loop");
    wm = &x->start_wm();
    ASSERT_TRUE(x->wait_for_start(*wm, loops + 1)) << x->log_text();
    ASSERT_TRUE(wait_until([&] { return seen(main).has_value() && input_focus(conn()) == typed.client; }))
        << x->log_text();
    tk.tcl("wm deiconify .d");
    ASSERT_TRUE(wait_until([&] { return seen(dialog) && seen(dialog)->shown; })) << desktops_seen();
    handled_by_wm(conn());
    EXPECT_EQ(input_focus(conn()), typed.client) << desktops_seen();
    EXPECT_EQ(active_window(), typed.client);
    ASSERT_NO_FATAL_FAILURE(type("q"));
    EXPECT_TRUE(wait_until([&] { return typed.received("q"); }));
}

// The desktop of icons is on every desktop after a restart in place and
// after a new instance takes over, under the terminal and shown on a desktop
// of its own.
TEST_F(RestartTest, ADesktopOfIconsStaysOnEveryDesktop) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    start_wm();
    const std::vector<xcb_window_t> desks = desktop_of_icons();
    ASSERT_EQ(desks.size(), 1u);
    const xcb_window_t desk = desks[0];
    const xcb_window_t term = open("over-the-icons", "Term", "50x10+100+100");
    const xcb_atom_t sticky = intern_atom(conn(), "_NET_WM_STATE_STICKY");
    auto on_every_desktop = [&] {
        auto states = property_u32(conn(), desk, "_NET_WM_STATE");
        return property_u32(conn(), desk, "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF} &&
               std::ranges::find(states, sticky) != states.end();
    };
    auto under_the_terminal = [&] {
        auto stack = stacking_from_top(*x);
        auto at = [&](std::optional<xcb_window_t> f) { return std::ranges::find(stack, f.value_or(0)) - stack.begin(); };
        return at(parent_of(conn(), term)) < at(parent_of(conn(), desk));
    };
    auto switch_to = [&](uint32_t d) {
        run_ok({"wmctrl", "-s", std::to_string(d)});
        ASSERT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector{d}; }));
        // What the switch hides is hidden by then.
        handled_by_wm(conn());
    };
    for (size_t restarts = 0; restarts <= 2; ++restarts) {
        SCOPED_TRACE(restarts == 0 ? "first start" : restarts == 1 ? "restart" : "new instance");
        if (restarts == 1) run_ok({"xdotool", "key", "super+shift+r"});
        if (restarts == 2) x->start_wm({"--replace"});
        ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "adopted ") == restarts; }, startup_timeout))
            << x->log_text();
        EXPECT_TRUE(wait_until(on_every_desktop)) << x->log_text();
        ASSERT_NO_FATAL_FAILURE(switch_to(2));
        EXPECT_TRUE(seen(desk) && seen(desk)->shown) << "on desktop 3";
        EXPECT_TRUE(seen(term) && !seen(term)->shown);
        ASSERT_NO_FATAL_FAILURE(switch_to(0));
        EXPECT_TRUE(seen(desk) && seen(desk)->shown && seen(term) && seen(term)->shown);
        EXPECT_TRUE(under_the_terminal()) << x->output({"xwininfo", "-root", "-children"});
    }
}

// With only a desktop window on screen, it has the keys and the name from
// its map on, after a restart in place, and when a new instance starts where
// no window is named active nor holds the keys. (A window of the test's own:
// pcmanfm may quit on a restart that comes while it has the keys.)
TEST_F(RestartTest, TheDesktopWindowAloneHasTheKeysAfterARestart) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    Child* wm = &start_wm();
    XcbPtr own = x->connect();
    const xcb_window_t desk =
        framed_own(own.get(), "the-desktop", 0, 0, 1920, 1080, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP")
            .first;
    ASSERT_NE(desk, 0u);
    auto desk_has_the_keys = [&] {
        return wait_until([&] {
            auto* r = xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr);
            const xcb_window_t at = r ? r->focus : 0;
            free(r);
            return active_window() == desk && at == desk;
        });
    };
    // The manager started anew (frame ids can repeat: a new instance may
    // get the old one's resource base) has framed it.
    auto framed_anew = [&](size_t loops) {
        ASSERT_TRUE(x->wait_for_start(*wm, loops + 1)) << x->log_text();
        ASSERT_TRUE(wait_until([&] {
            auto frame = parent_of(conn(), desk);
            return frame && *frame != root() && viewable(conn(), desk);
        }, startup_timeout)) << x->log_text();
        handled_by_wm(conn());
    };
    auto loops = [&] { return count_of(x->log_text(), "entering event loop"); };
    EXPECT_TRUE(desk_has_the_keys()) << "at its map\n" << x->log_text();
    size_t before = loops();
    run_ok({"xdotool", "key", "super+shift+r"});
    ASSERT_NO_FATAL_FAILURE(framed_anew(before));
    EXPECT_TRUE(desk_has_the_keys()) << "after a restart in place\n" << x->log_text();

    wm->signal(SIGTERM);
    ASSERT_EQ(wm->wait(startup_timeout), 0) << x->log_text();
    xcb_delete_property(conn(), root(), intern_atom(conn(), "_NET_ACTIVE_WINDOW"));
    xcb_set_input_focus(conn(), XCB_INPUT_FOCUS_PARENT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr));
    before = loops();
    wm = &x->start_wm();
    ASSERT_NO_FATAL_FAILURE(framed_anew(before));
    EXPECT_TRUE(desk_has_the_keys()) << "a new instance\n" << x->log_text();
}

// A minimized window stays minimized as the screen changes hands: handed
// back on the root marked Iconic and hidden, which is what the next manager
// reads, and adopted minimized, its client unmapped (Tk says "iconic"), by a
// restart in place, by a new instance after a signal, and by one that
// replaces the running one. Each time its program restores it by mapping it.
TEST_F(RestartTest, AMinimizedWindowStaysMinimizedAcrossManagersAndItsProgramRestoresIt) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    Child* wm = &start_wm();
    TkWindow tk(*x, "tk-handed-on", "300x200+300+200");
    const xcb_window_t w = framed("tk-handed-on").first;
    ASSERT_NE(w, 0u);
    const xcb_atom_t hidden = intern_atom(conn(), "_NET_WM_STATE_HIDDEN");
    auto marked_hidden = [&] {
        auto v = property_u32(conn(), w, "_NET_WM_STATE");
        return std::find(v.begin(), v.end(), hidden) != v.end();
    };
    auto wm_state = [&] {
        auto v = property_u32(conn(), w, "WM_STATE");
        return v.empty() ? 0u : v[0];
    };
    enum class Road { Restart, Signal, Replace };
    const struct {
        const char* name;
        Road road;
    } roads[] = {{"restart in place", Road::Restart}, {"signal, then a new instance", Road::Signal},
                 {"--replace", Road::Replace}};
    for (const auto& k : roads) {
        SCOPED_TRACE(k.name);
        tk.tcl("wm iconify .");
        ASSERT_TRUE(wait_until([&] { return wm_state() == 3 && unmapped(conn(), w) && tk.state() == "iconic"; }))
            << "Tk says " << tk.state() << "\n" << x->log_text();
        const size_t loops = count_of(x->log_text(), "entering event loop");
        switch (k.road) {
        case Road::Restart: run_ok({"xdotool", "key", "super+shift+r"}); break;
        case Road::Signal:
            wm->signal(SIGTERM);
            ASSERT_EQ(wm->wait(), 0) << x->log_text();
            // What the next manager, whichever it is, finds.
            EXPECT_TRUE(wait_until([&] { return parent_of(conn(), w) == root(); }));
            EXPECT_EQ(wm_state(), 3u);
            EXPECT_TRUE(marked_hidden());
            wm = &x->start_wm();
            break;
        case Road::Replace: wm = &x->start_wm({"--replace"}); break;
        }
        ASSERT_TRUE(x->wait_for_start(*wm, loops + 1));
        EXPECT_TRUE(wait_until([&] {
            auto frame = parent_of(conn(), w);
            return frame && *frame != root() && !viewable(conn(), *frame) && unmapped(conn(), w) && wm_state() == 3 &&
                   marked_hidden() && tk.state() == "iconic";
        })) << "Tk says " << tk.state() << "\n" << x->log_text();

        tk.tcl("wm deiconify .");
        EXPECT_TRUE(wait_until([&] {
            return viewable(conn(), w) && wm_state() == 1 && !marked_hidden() && active_window() == w &&
                   tk.state() == "normal";
        })) << "Tk says " << tk.state() << "\n" << x->log_text();
    }
}

// Show-desktop ends with the manager that showed the desktop: after a
// restart in place and after a new instance the windows it had minimized
// are shown again, neither Iconic nor marked hidden, while a window
// minimized before stays minimized.
TEST_F(RestartTest, WhatShowDesktopMinimizedIsShownAgainAfterARestart) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    Child* wm = &start_wm();
    const xcb_window_t shown = open("under-show-desktop", "Shown", "50x10+100+100");
    const xcb_window_t mini = open("minimized-before", "Mini", "50x10+700+300");
    run_ok({"xdotool", "windowminimize", std::to_string(mini)});
    ASSERT_TRUE(wait_until([&] { return seen(mini) && !seen(mini)->shown; })) << x->log_text();
    const uint32_t hidden = intern_atom(conn(), "_NET_WM_STATE_HIDDEN");
    auto minimized = [&](xcb_window_t w) {
        auto s = seen(w);
        return s && !s->shown && s->wm_state == std::vector<uint32_t>{3} && std::ranges::find(s->states, hidden) != s->states.end();
    };
    auto shown_again = [&](xcb_window_t w) {
        auto s = seen(w);
        return s && s->shown && s->wm_state == std::vector<uint32_t>{1} && std::ranges::find(s->states, hidden) == s->states.end();
    };
    for (bool in_place : {true, false}) {
        SCOPED_TRACE(in_place ? "restart" : "new instance");
        run_ok({"wmctrl", "-k", "on"});
        ASSERT_TRUE(wait_until([&] { return minimized(shown); })) << x->log_text();
        ASSERT_NO_FATAL_FAILURE(take_over_again(in_place, wm));
        EXPECT_TRUE(wait_until([&] { return shown_again(shown); })) << x->log_text();
        EXPECT_TRUE(minimized(mini));
        EXPECT_EQ(property_u32(conn(), root(), "_NET_SHOWING_DESKTOP"), std::vector<uint32_t>{0});
    }
}

// Asked to end by a signal (the session ends, a user's kill), the manager
// hands every window back as a restart does: the next one to start frames
// each where it was and in its states, and each still returns to its size.
TEST_F(RestartTest, EveryWindowComesBackAsItWasAfterTheManagerEndsOnASignal) {
    Child* wm = &start_wm();
    xcb_window_t plain = open("plain", "Plain", "50x10+900+40");
    xcb_window_t big = open("maxed", "Max", "50x10+300+500");
    Geometry big_before = frame_of(big);
    wmctrl(big, {"-b", "add,maximized_vert,maximized_horz"});
    ASSERT_TRUE(comes_to(big, "_NET_WM_STATE_MAXIMIZED_VERT")) << x->log_text();
    xcb_window_t full = open("full", "Full", "40x8+800+800");
    Geometry full_before = frame_of(full);
    wmctrl(full, {"-b", "add,fullscreen"});
    ASSERT_TRUE(comes_to(full, "_NET_WM_STATE_FULLSCREEN")) << x->log_text();
    auto before = screen();
    for (auto& [w, s] : before) ASSERT_TRUE(s) << "0x" << std::hex << w << " is not framed";
    // Each window is handed back where its frame was, at the place of the
    // geometry it restores to, so the next manager frames it there.
    const std::map<xcb_window_t, Geometry> handed_back{
        {plain, frame_of(plain)}, {big, big_before}, {full, full_before}};

    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    for (size_t i = 0; i < std::size(signals); ++i) {
        SCOPED_TRACE(strsignal(signals[i]));
        wm->signal(signals[i]);
        EXPECT_EQ(wm->wait(), 0) << x->log_text();
        for (auto [w, place] : handed_back) {
            ASSERT_TRUE(wait_until([&] { return parent_of(conn(), w) == root(); }));
            auto g = geometry_of(conn(), w);
            ASSERT_TRUE(g);
            EXPECT_EQ(g->x, place.x) << "0x" << std::hex << w;
            EXPECT_EQ(g->y, place.y) << "0x" << std::hex << w;
        }
        wm = &x->start_wm();
        ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), "adopted 3 pre-existing") == i + 1; },
                                startup_timeout))
            << x->log_text();
        expect_as_before(before);
    }

    wmctrl(big, {"-b", "remove,maximized_vert,maximized_horz"});
    EXPECT_TRUE(frame_is(big, big_before)) << frame_of(big).w << "x" << frame_of(big).h;
    wmctrl(full, {"-b", "remove,fullscreen"});
    EXPECT_TRUE(frame_is(full, full_before)) << frame_of(full).w << "x" << frame_of(full).h;
}

// A manager that ended without handing its windows over (quit, or killed)
// was still the last one: its tab groups come back whole in the next one.
TEST_F(RestartTest, ATabGroupComesBackAfterTheManagerQuitOrWasKilled) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+q\" = \"quit\"\n");
    Child* wm = &start_wm("auto-group = \"same-class\"\nconfirm-quit = false\n");
    const xcb_window_t a = open("tab-one", "Tabbed", "50x10+300+200");
    const xcb_window_t b = open("tab-two", "Tabbed", "50x10+300+200");
    const xcb_window_t c2 = open("tab-three", "Tabbed", "50x10+300+200");
    auto grouped = [&] {
        auto s = seen(a);
        return s && s->group == std::vector<xcb_window_t>{a, b, c2};
    };
    ASSERT_TRUE(wait_until(grouped)) << desktops_seen();
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "quit");
        if (killed) {
            wm->signal(SIGKILL);
            wm->wait();
        } else {
            ASSERT_TRUE(wait_until([&] { return active_window() == c2; }));
            run_ok({"xdotool", "key", "super+shift+q"});
            EXPECT_EQ(wm->wait(), 0) << x->log_text();
        }
        ASSERT_TRUE(wait_until([&] { return parent_of(conn(), a) == root(); }));
        const size_t loops = count_of(x->log_text(), "entering event loop");
        wm = &x->start_wm();
        ASSERT_TRUE(x->wait_for_start(*wm, loops + 1)) << x->log_text();
        EXPECT_TRUE(wait_until(grouped)) << desktops_seen();
    }
}

// A signal while a restart is under way, at any moment of it, ends the
// manager as it does once the loop runs: every window handed back, status 0.
TEST_F(RestartTest, ASignalDuringARestartHandsTheWindowsBack) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    Child* wm = &start_wm();
    xcb_window_t a = open("term-a", "A", "50x10+900+40");
    xcb_window_t b = open("term-b", "B", "50x10+300+500");
    const std::map<xcb_window_t, Geometry> places{{a, frame_of(a)}, {b, frame_of(b)}};
    const struct {
        std::string when, mark;  // the signal follows this log line of the restart, or the key
    } moments[] = {
        {"with the key", ""},
        {"as the old image execs", "restarting: re-execing"},
        {"as the new image starts", " starting; logging to "},
        {"as the new image takes the screen", "acquired WM_S0 manager selection"},
    };
    for (auto& m : moments) {
        SCOPED_TRACE(m.when);
        const std::string log = x->log_text();
        const size_t marks = m.mark.empty() ? 0 : count_of(log, m.mark);
        run_ok({"xdotool", "key", "super+shift+r"});
        if (!m.mark.empty())
            ASSERT_TRUE(wait_until([&] { return count_of(x->log_text(), m.mark) > marks; }, startup_timeout, 1ms));
        wm->signal(SIGTERM);
        EXPECT_EQ(wm->wait(startup_timeout), 0) << x->log_text().substr(log.size());
        for (auto [w, place] : places) {
            EXPECT_TRUE(wait_until([&] { return parent_of(conn(), w) == root(); })) << "0x" << std::hex << w;
            auto g = geometry_of(conn(), w);
            ASSERT_TRUE(g);
            EXPECT_EQ(g->x, place.x) << "0x" << std::hex << w;
            EXPECT_EQ(g->y, place.y) << "0x" << std::hex << w;
        }
        const size_t loops = count_of(x->log_text(), "entering event loop");
        wm = &x->start_wm();
        ASSERT_TRUE(x->wait_for_start(*wm, loops + 1));
        ASSERT_TRUE(wait_until([&] { return seen(a) && seen(b); })) << x->log_text();
    }
}

}  // namespace
}  // namespace halvane::e2e
