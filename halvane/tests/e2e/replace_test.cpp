// Handing the screen from one manager to the next (--replace, restart): no
// window may be lost on the way, and a slow predecessor is waited for.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include <xcb/xcb.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

// Maps n fresh top-level windows and returns once the server has handled
// the requests (a round trip), so any map request is queued at the manager.
std::vector<xcb_window_t> map_windows(xcb_connection_t* c, int n) {
    std::vector<xcb_window_t> out;
    for (int i = 0; i < n; ++i) {
        xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root_of(c), int16_t(20 + 5 * i), 20, 120, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, w);
        out.push_back(w);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return out;
}

class Replace : public XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        c = x->connect();
        ASSERT_TRUE(c);
        root = root_of(c.get());
    }
    // The n-th manager of the test has entered its event loop.
    bool loops(size_t n) {
        return wait_until([&] { return count_of(x->log_text(), "entering event loop") >= n; }, startup_timeout);
    }
    // The windows not listed and framed (within a grace time).
    std::vector<xcb_window_t> unmanaged(const std::vector<xcb_window_t>& ws) {
        std::vector<xcb_window_t> missing;
        wait_until([&] {
            missing.clear();
            auto list = property_u32(c.get(), root, "_NET_CLIENT_LIST");
            for (xcb_window_t w : ws) {
                auto parent = parent_of(c.get(), w);
                if (!parent || *parent == root || std::find(list.begin(), list.end(), w) == list.end()) missing.push_back(w);
            }
            return missing.empty();
        });
        return missing;
    }

    XcbPtr c;
    xcb_window_t root = 0;
};

// Windows mapped after the selection changed hands but before the old
// manager gave up the redirect: their map requests are queued at the old one.
TEST_F(Replace, WindowsMappedDuringTheHandOverAreAllManaged) {
    Child& first = x->start_wm();
    ASSERT_TRUE(loops(1)) << x->log_text();
    first.signal(SIGSTOP);
    Child& second = x->start_wm({"--replace"});
    ASSERT_TRUE(x->wait_for_log("halvane", "replacing window manager 0x")) << x->log_text();
    auto cl = x->connect();
    auto ws = map_windows(cl.get(), 20);
    first.signal(SIGCONT);
    EXPECT_EQ(first.wait(), 0);
    ASSERT_TRUE(loops(2)) << x->log_text();
    EXPECT_EQ(unmanaged(ws).size(), 0u) << x->log_text();
    EXPECT_TRUE(second.running());
}

// A stream of new windows while the screen changes hands three times.
TEST_F(Replace, BackToBackReplacementsLoseNoWindow) {
    x->start_wm();
    ASSERT_TRUE(loops(1)) << x->log_text();
    std::atomic<bool> stop{false};
    std::vector<xcb_window_t> ws;
    auto cl = x->connect();
    std::thread mapper([&] {
        while (!stop && ws.size() < 300) {
            for (xcb_window_t w : map_windows(cl.get(), 3)) ws.push_back(w);
            std::this_thread::sleep_for(10ms);
        }
    });
    for (size_t n = 2; n <= 4; ++n) {
        x->start_wm({"--replace"});
        if (!loops(n)) break;
    }
    stop = true;
    mapper.join();
    ASSERT_TRUE(loops(4)) << x->log_text();
    auto missing = unmanaged(ws);
    EXPECT_EQ(missing.size(), 0u) << "of " << ws.size() << "\n" << x->log_text();
}

// A predecessor too slow to leave within the five seconds: the new manager
// keeps the selection and waits for the redirect instead of giving up.
TEST_F(Replace, ASlowPredecessorIsWaitedFor) {
    Child& first = x->start_wm();
    ASSERT_TRUE(loops(1)) << x->log_text();
    first.signal(SIGSTOP);
    Child& second = x->start_wm({"--replace"});
    ASSERT_TRUE(x->wait_for_log("halvane", "previous WM did not exit within 5s")) << x->log_text();
    auto cl = x->connect();
    auto ws = map_windows(cl.get(), 10);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(second.running()) << x->log_text();
    first.signal(SIGCONT);
    EXPECT_EQ(first.wait(), 0);
    ASSERT_TRUE(loops(2)) << x->log_text();
    EXPECT_EQ(unmanaged(ws).size(), 0u) << x->log_text();
    x->start_xterm("after-slow-handover");
    auto id = x->wait_for_window("after-slow-handover");
    ASSERT_TRUE(id);
    EXPECT_EQ(unmanaged({*id}).size(), 0u);
    EXPECT_TRUE(second.running());
    EXPECT_EQ(count_of(x->log_text(), "did not exit within"), 1u);
}

// Another window manager, as much of one as the hand-over needs, on a
// connection of its own: it owns WM_S0 and the root's redirection, takes
// windows under it framed (reparented into a frame of its own and in its
// save-set) or left on the root, and minimizes one as the ICCCM has it
// (unmapped, WM_STATE Iconic) and as EWMH adds (_NET_WM_STATE_HIDDEN). It
// steps down when another takes the selection: its connection closes, and
// the server hands back what its save-set holds, mapped again.
class StandInManager {
public:
    explicit StandInManager(const XSession& x) : c_(x.connect()) {
        root_ = root_of(c_.get());
        owner_ = xcb_generate_id(c_.get());
        const uint32_t over = 1;
        xcb_create_window(c_.get(), XCB_COPY_FROM_PARENT, owner_, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &over);
        xcb_set_selection_owner(c_.get(), owner_, intern_atom(c_.get(), "WM_S0"), XCB_CURRENT_TIME);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        auto* err = xcb_request_check(c_.get(), xcb_change_window_attributes_checked(c_.get(), root_,
                                                                                    XCB_CW_EVENT_MASK, &mask));
        EXPECT_EQ(err, nullptr) << "the stand-in could not redirect the root";
        free(err);
    }
    // Takes a window of another client, mapped, under management.
    void manage(xcb_window_t w, bool framed) {
        xcb_connection_t* c = c_.get();
        if (framed) {
            auto g = geometry_of(c, w);
            ASSERT_TRUE(g);
            const xcb_window_t frame = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, root_, g->x, int16_t(g->y - 20), g->width,
                              uint16_t(g->height + 20), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0,
                              nullptr);
            xcb_change_save_set(c, XCB_SET_MODE_INSERT, w);
            xcb_reparent_window(c, w, frame, 0, 20);
            xcb_map_window(c, w);
            xcb_map_window(c, frame);
            frames_[w] = frame;
        }
        set_state(w, 1);
    }
    void minimize(xcb_window_t w, bool iconic, bool hidden) {
        xcb_connection_t* c = c_.get();
        if (auto f = frames_.find(w); f != frames_.end()) xcb_unmap_window(c, f->second);
        xcb_unmap_window(c, w);
        set_state(w, iconic ? 3 : 1);
        if (hidden) {
            const xcb_atom_t state = intern_atom(c, "_NET_WM_STATE_HIDDEN");
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern_atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                                &state);
        }
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // On a desktop of its own (_NET_WM_DESKTOP), its frame hidden unless it
    // is desktop 0, the one shown.
    void put_on_desktop(xcb_window_t w, uint32_t d) {
        xcb_connection_t* c = c_.get();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern_atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                            &d);
        if (auto f = frames_.find(w); f != frames_.end() && d != 0) xcb_unmap_window(c, f->second);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // As Openbox and Fluxbox hide a window of a desktop not shown: frame and
    // window unmapped, WM_STATE Iconic, no _NET_WM_STATE_HIDDEN.
    void hide_on_desktop(xcb_window_t w, uint32_t d) {
        put_on_desktop(w, d);
        xcb_unmap_window(c_.get(), w);
        set_state(w, 3);
    }
    // As Openbox shades one: the title bar stays, the window is unmapped and
    // Iconic, _NET_WM_STATE_SHADED listed.
    void shade(xcb_window_t w) {
        xcb_connection_t* c = c_.get();
        xcb_unmap_window(c, w);
        const xcb_atom_t shaded = intern_atom(c, "_NET_WM_STATE_SHADED");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern_atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                            &shaded);
        set_state(w, 3);
    }
    // Four desktops, `d` shown.
    void show_desktop(uint32_t d) {
        xcb_connection_t* c = c_.get();
        const uint32_t four = 4;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root_, intern_atom(c, "_NET_NUMBER_OF_DESKTOPS"),
                            XCB_ATOM_CARDINAL, 32, 1, &four);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root_, intern_atom(c, "_NET_CURRENT_DESKTOP"),
                            XCB_ATOM_CARDINAL, 32, 1, &d);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // Ends as a session's manager does: the server hands back what its
    // save-set holds, mapped again.
    void leave() { c_.reset(); }
    // Waits until another manager takes the selection, then leaves.
    bool steps_down() {
        bool cleared = selection_cleared();
        c_.reset();
        return cleared;
    }
    // Steps down as a slow manager may: its windows go back to the root,
    // unmapped, it lets the redirect go, and it leaves (the server then maps
    // its save-set) only once the new manager holds the redirect, before the
    // owner window goes with it.
    bool steps_down_slowly() {
        xcb_connection_t* c = c_.get();
        if (!selection_cleared()) return false;
        for (auto [w, frame] : frames_) {
            auto g = geometry_of(c, frame);
            xcb_unmap_window(c, w);
            xcb_reparent_window(c, w, root_, g ? g->x : 0, g ? int16_t(g->y + 20) : 0);
        }
        const uint32_t none = 0;
        xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &none);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        // Held by the new one once this one can no longer take it.
        const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        bool taken = wait_until([&] {
            auto* err = xcb_request_check(c, xcb_change_window_attributes_checked(c, root_, XCB_CW_EVENT_MASK,
                                                                                  &redirect));
            if (err) {
                free(err);
                return true;
            }
            xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &none);
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            return false;
        }, startup_timeout);
        c_.reset();
        return taken;
    }

private:
    bool selection_cleared() {
        return wait_until([&] {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(c_.get())) {
                const bool clear = (ev->response_type & 0x7f) == XCB_SELECTION_CLEAR;
                free(ev);
                if (clear) return true;
            }
            return false;
        }, startup_timeout);
    }
    void set_state(xcb_window_t w, uint32_t state) {
        const xcb_atom_t wm_state = intern_atom(c_.get(), "WM_STATE");
        const uint32_t v[2] = {state, XCB_NONE};
        xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, w, wm_state, wm_state, 32, 2, v);
        free(xcb_get_input_focus_reply(c_.get(), xcb_get_input_focus(c_.get()), nullptr));
    }
    XcbPtr c_;
    xcb_window_t root_ = 0, owner_ = 0;
    std::map<xcb_window_t, xcb_window_t> frames_;
};

// A window another manager left minimized is adopted minimized when halvane
// takes over (its frame hidden, WM_STATE Iconic, _NET_WM_STATE_HIDDEN), and
// comes back when activated; the window beside it, not minimized, is shown.
TEST_F(Replace, AWindowAnotherManagerMinimizedStaysMinimized) {
    const struct {
        const char* name;
        bool framed;  // else left on the root, unmapped
        bool iconic, hidden;
    } cases[] = {
        {"framed, Iconic and hidden", true, true, true},
        {"left on the root, Iconic", false, true, false},
        {"framed, hidden", true, false, true},
    };
    auto cl = x->connect();
    Child* wm = nullptr;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (wm) {
            // The last case's halvane leaves as a session ends.
            wm->signal(SIGTERM);
            ASSERT_EQ(wm->wait(), 0) << x->log_text();
        }
        const std::vector<xcb_window_t> ws = map_windows(cl.get(), 2);
        const xcb_window_t minimized = ws[0], beside = ws[1];
        StandInManager other(*x);
        other.manage(minimized, k.framed);
        other.manage(beside, k.framed);
        other.minimize(minimized, k.iconic, k.hidden);
        ASSERT_TRUE(unmapped(c.get(), minimized));

        const size_t started = count_of(x->log_text(), "entering event loop");
        wm = &x->start_wm({"--replace"});
        ASSERT_TRUE(other.steps_down()) << x->log_text();
        ASSERT_TRUE(x->wait_for_start(*wm, started + 1)) << x->log_text();
        ASSERT_EQ(unmanaged(ws).size(), 0u) << x->log_text();
        const xcb_atom_t hidden = intern_atom(c.get(), "_NET_WM_STATE_HIDDEN");
        auto is_hidden = [&](xcb_window_t w) {
            auto v = property_u32(c.get(), w, "_NET_WM_STATE");
            return std::find(v.begin(), v.end(), hidden) != v.end();
        };
        auto wm_state = [&](xcb_window_t w) {
            auto v = property_u32(c.get(), w, "WM_STATE");
            return v.empty() ? 0u : v[0];
        };
        EXPECT_TRUE(wait_until([&] {
            auto frame = parent_of(c.get(), minimized);
            return frame && !viewable(c.get(), *frame) && unmapped(c.get(), minimized) && wm_state(minimized) == 3 &&
                   is_hidden(minimized);
        })) << "WM_STATE " << wm_state(minimized) << (is_hidden(minimized) ? ", hidden" : ", not hidden") << "\n"
            << x->log_text();
        EXPECT_TRUE(viewable(c.get(), beside));
        EXPECT_EQ(wm_state(beside), 1u);
        EXPECT_FALSE(is_hidden(beside));

        ASSERT_EQ(x->run({"wmctrl", "-i", "-a", std::to_string(minimized)}).status, 0);
        EXPECT_TRUE(wait_until([&] {
            return viewable(c.get(), minimized) && wm_state(minimized) == 1 && !is_hidden(minimized);
        })) << x->log_text();
    }
}

// Openbox and Fluxbox leave a window of a desktop not shown Iconic, and
// Openbox a shaded one: neither was minimized, and neither is after a
// take-over (--replace) or a start after that manager ended. The one it did
// minimize (Iconic and hidden) stays minimized, and one that started
// minimized (its WM_HINTS) but was shown since stays shown.
TEST_F(Replace, WindowsAnotherManagerLeftIconicForTheirDesktopOrShadeAreNotMinimized) {
    auto cl = x->connect();
    xcb_connection_t* c0 = c.get();
    const xcb_atom_t hidden = intern_atom(c0, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t shaded = intern_atom(c0, "_NET_WM_STATE_SHADED");
    auto lists = [&](xcb_window_t w, xcb_atom_t a) {
        auto v = property_u32(c0, w, "_NET_WM_STATE");
        return std::find(v.begin(), v.end(), a) != v.end();
    };
    auto frame_shown = [&](xcb_window_t w) {
        auto f = parent_of(c0, w);
        return f && *f != root && viewable(c0, *f);
    };
    Child* wm = nullptr;
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "--replace" : "a start after it ended");
        if (wm) {
            wm->signal(SIGTERM);
            ASSERT_EQ(wm->wait(), 0) << x->log_text();
        }
        const std::vector<xcb_window_t> ws = map_windows(cl.get(), 5);
        const xcb_window_t away = ws[0], rolled = ws[1], minimized = ws[2], started_iconic = ws[3];
        // Left unmapped on the root, as a manager without frames leaves it.
        const xcb_window_t away_unframed = ws[4];
        // Minimized at its start, as xterm -iconic asks.
        const uint32_t hints[9] = {2, 0, 3, 0, 0, 0, 0, 0, 0};
        xcb_change_property(cl.get(), XCB_PROP_MODE_REPLACE, started_iconic, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                            9, hints);
        free(xcb_get_input_focus_reply(cl.get(), xcb_get_input_focus(cl.get()), nullptr));
        StandInManager other(*x);
        for (xcb_window_t w : ws) other.manage(w, w != away_unframed);
        other.show_desktop(0);
        other.hide_on_desktop(away, 1);
        other.hide_on_desktop(away_unframed, 1);
        other.shade(rolled);
        other.minimize(minimized, true, true);
        ASSERT_TRUE(unmapped(c0, away) && unmapped(c0, rolled));

        const size_t started = count_of(x->log_text(), "entering event loop");
        if (replace) {
            wm = &x->start_wm({"--replace"});
            ASSERT_TRUE(other.steps_down()) << x->log_text();
        } else {
            other.leave();
            ASSERT_TRUE(wait_until([&] { return parent_of(c0, away) == root && viewable(c0, away); }));
            wm = &x->start_wm();
        }
        ASSERT_TRUE(x->wait_for_start(*wm, started + 1)) << x->log_text();
        ASSERT_EQ(unmanaged(ws).size(), 0u) << x->log_text();
        auto seen = [&](xcb_window_t w) {
            return fmt::format("0x{:x}: desktop {}, WM_STATE {}, states {}, frame {}", w,
                               ::testing::PrintToString(property_u32(c0, w, "_NET_WM_DESKTOP")),
                               ::testing::PrintToString(property_u32(c0, w, "WM_STATE")),
                               ::testing::PrintToString(property_u32(c0, w, "_NET_WM_STATE")),
                               frame_shown(w) ? "shown" : "hidden");
        };
        auto all_seen = [&] {
            std::string out;
            for (xcb_window_t w : ws) out += seen(w) + "\n";
            return out + x->log_text();
        };
        EXPECT_TRUE(wait_until([&] {
            for (xcb_window_t w : {away, away_unframed})
                if (property_u32(c0, w, "_NET_WM_DESKTOP") != std::vector<uint32_t>{1} || lists(w, hidden) ||
                    !parent_of(c0, w) || *parent_of(c0, w) == root || frame_shown(w))
                    return false;
            return lists(rolled, shaded) && !lists(rolled, hidden) && frame_shown(rolled) &&
                   lists(minimized, hidden) && !frame_shown(minimized) && !lists(started_iconic, hidden) &&
                   viewable(c0, started_iconic);
        })) << all_seen();
        // Found on its desktop when the user goes there.
        ASSERT_EQ(x->run({"wmctrl", "-s", "1"}).status, 0);
        EXPECT_TRUE(wait_until([&] { return viewable(c0, away) && viewable(c0, away_unframed); })) << all_seen();
        EXPECT_EQ(property_u32(c0, away, "WM_STATE").at(0), 1u);
        EXPECT_EQ(property_u32(c0, away_unframed, "WM_STATE").at(0), 1u);
        ASSERT_EQ(x->run({"wmctrl", "-s", "0"}).status, 0);
        for (xcb_window_t w : ws) xcb_destroy_window(cl.get(), w);
        free(xcb_get_input_focus_reply(cl.get(), xcb_get_input_focus(cl.get()), nullptr));
    }
}

// A manager that hands its windows back unmapped and leaves only once the
// new one holds the redirect: the server's maps of its save-set come to the
// new one as map requests, queued before it looks at the windows. Each window
// is adopted as the one before left it, on its desktop, hidden or shown.
TEST_F(Replace, WindowsAManagerHandsBackAsItLeavesStayOnTheirDesktops) {
    auto cl = x->connect();
    const std::vector<xcb_window_t> ws = map_windows(cl.get(), 2);
    const xcb_window_t shown = ws[0], away = ws[1];
    StandInManager other(*x);
    other.manage(shown, true);
    other.manage(away, true);
    other.put_on_desktop(shown, 0);
    other.put_on_desktop(away, 1);

    Child& wm = x->start_wm({"--replace"});
    ASSERT_TRUE(other.steps_down_slowly()) << x->log_text();
    ASSERT_TRUE(x->wait_for_start(wm)) << x->log_text();
    ASSERT_EQ(unmanaged(ws).size(), 0u) << x->log_text();
    auto desktop = [&](xcb_window_t w) { return property_u32(c.get(), w, "_NET_WM_DESKTOP"); };
    EXPECT_TRUE(wait_until([&] {
        auto frame = parent_of(c.get(), away);
        return desktop(away) == std::vector<uint32_t>{1} && frame && !viewable(c.get(), *frame) &&
               desktop(shown) == std::vector<uint32_t>{0} && viewable(c.get(), shown);
    })) << "desktops " << ::testing::PrintToString(desktop(shown)) << " " << ::testing::PrintToString(desktop(away))
        << "\n" << x->log_text();
}

// A restart with map requests still queued behind the restart key.
TEST_F(Replace, RestartLosesNoWaitingWindow) {
    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+Shift+r\" = \"restart\"\n");
    Child& wm = x->start_wm();
    ASSERT_TRUE(loops(1)) << x->log_text();
    wm.signal(SIGSTOP);
    auto r = x->run({"xdotool", "key", "super+shift+r"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto cl = x->connect();
    auto ws = map_windows(cl.get(), 10);
    wm.signal(SIGCONT);
    ASSERT_TRUE(loops(2)) << x->log_text();
    EXPECT_EQ(unmanaged(ws).size(), 0u) << x->log_text();
}

}  // namespace
}  // namespace halvane::e2e
