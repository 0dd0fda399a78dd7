/*
 * Supports end-to-end tests run against a live X server through xcb. Free functions query one
 * thing each, such as parent, map state, focus, geometry, a pixel, the stacking order from
 * xwininfo, or override-redirect popups. Others create client windows carrying the properties the
 * window manager reads, and send it the messages a client would. TkWindow runs a Tk program that
 * polls a command file and writes its window state to another file. WmTest methods start the
 * window manager and wait until it has set its check property. They then create or launch clients
 * and wait until each is framed: reparented away from the root, viewable and listed in
 * _NET_CLIENT_LIST. Most queries make a round trip and return nothing or false when the reply
 * fails, as it does for a window that no longer exists.
 */
#include "support/wm_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

namespace halvane::e2e {

// The root of the connection's first screen.
xcb_window_t root_of(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

std::optional<xcb_window_t> parent_of(xcb_connection_t* c, xcb_window_t w) {
    auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    // A failed query, as for a destroyed window, gives no parent.
    if (!r) return std::nullopt;
    xcb_window_t p = r->parent;
    free(r);
    return p;
}

bool exists(xcb_connection_t* c, xcb_window_t w) {
    // A missing reply is read as the window not existing.
    auto* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    bool ok = r != nullptr;
    free(r);
    return ok;
}

std::optional<uint8_t> map_state(xcb_connection_t* c, xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    if (!r) return std::nullopt;
    uint8_t s = r->map_state;
    free(r);
    return s;
}

// A missing window gives nullopt, which equals neither state, so viewable and unmapped are both
// false for it.
bool viewable(xcb_connection_t* c, xcb_window_t w) { return map_state(c, w) == XCB_MAP_STATE_VIEWABLE; }

bool unmapped(xcb_connection_t* c, xcb_window_t w) { return map_state(c, w) == XCB_MAP_STATE_UNMAPPED; }

xcb_window_t input_focus(xcb_connection_t* c) {
    auto* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    // 0 when the reply fails.
    const xcb_window_t at = r ? r->focus : 0;
    free(r);
    return at;
}

TkWindow::TkWindow(XSession& x, std::string_view title, std::string_view geometry) {
    const fs::path dir = x.root() / ("tk-" + std::string(title));
    commands_ = dir / "commands";
    state_ = dir / "state";
    // The command file exists before the script starts, so the first poll can open it.
    write_file(commands_, "");
    // Only whole lines are run; the state file is replaced, never half written.
    write_file(dir / "tk.py", R"py(import os, sys, tkinter
title, geometry, commands, state = sys.argv[1:5]
root = tkinter.Tk()
root.title(title)
root.geometry(geometry)
done = 0
def poll():
    global done
    root.after(20, poll)
    with open(commands) as f:
        lines = f.read().split("\n")[:-1]
    while done < len(lines):
        done += 1
        root.tk.eval(lines[done - 1])
    with open(state + ".new", "w") as f:
        f.write(root.wm_state())
    os.replace(state + ".new", state)
poll()
root.mainloop()
)py");
    // The script takes title, geometry, the command file and the state file as its four arguments.
    x.start({"/usr/bin/python3", (dir / "tk.py").string(), std::string(title), std::string(geometry),
             commands_.string(), state_.string()});
}

// Appends one whole line, which the script's next poll, at most 20 ms later, runs through Tk's tcl
// evaluator.
void TkWindow::tcl(std::string_view command) { std::ofstream(commands_, std::ios::app) << command << '\n'; }

std::string TkWindow::state() const { return read_file(state_); }

std::optional<xcb_get_geometry_reply_t> geometry_of(xcb_connection_t* c, xcb_window_t w) {
    auto* r = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!r) return std::nullopt;
    xcb_get_geometry_reply_t g = *r;
    free(r);
    return g;
}

std::optional<uint32_t> pixel_at(xcb_connection_t* c, xcb_window_t w, int16_t x, int16_t y) {
    // Reads one pixel in Z format with every plane; the low 24 bits of the first four data bytes
    // are kept.
    auto* img = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, x, y, 1, 1, ~0u), nullptr);
    if (!img) return std::nullopt;
    std::optional<uint32_t> px;
    // With fewer than four bytes of data no pixel is returned.
    if (xcb_get_image_data_length(img) >= 4)
        px = *reinterpret_cast<const uint32_t*>(xcb_get_image_data(img)) & 0xFFFFFF;
    free(img);
    return px;
}

std::vector<xcb_window_t> stacking_from_top(const XSession& x) {
    // xwininfo prints one line per child, "     0x40000c ...", topmost first.
    std::istringstream lines(x.output({"xwininfo", "-root", "-children"}));
    std::vector<xcb_window_t> out;
    bool in_children = false;
    for (std::string line; std::getline(lines, line);) {
        // Window ids are read only after the line that introduces the children, which contains
        // "child" and a colon.
        if (line.find("child") != std::string::npos && line.find(':') != std::string::npos) {
            in_children = true;
            continue;
        }
        if (!in_children) continue;
        auto at = line.find("0x");
        if (at == std::string::npos) continue;
        // Base 16 accepts the 0x prefix, so "     0x40000c ..." gives 0x40000c.
        out.push_back(xcb_window_t(std::strtoul(line.c_str() + at, nullptr, 16)));
    }
    return out;
}

std::vector<Popup> shown_popups(xcb_connection_t* c) {
    std::vector<Popup> out;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root_of(c)), nullptr);
    if (!tree) return out;
    auto* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        // Only direct children of the root that are both override-redirect and viewable count,
        // with the geometry they have now.
        bool popup = a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        if (!popup) continue;
        // A popup whose geometry can no longer be read is left out.
        if (auto g = geometry_of(c, kids[i])) out.push_back({kids[i], g->x, g->y, g->width, g->height});
    }
    free(tree);
    return out;
}

bool pointer_free(xcb_connection_t* c) {
    // The grab on the root succeeds only when no other client holds the pointer; it is released at
    // once.
    auto* r = xcb_grab_pointer_reply(c,
                                     xcb_grab_pointer(c, 0, root_of(c), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                      XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                     nullptr);
    bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    // Without the flush the ungrab could stay buffered, leaving the pointer grabbed by the test.
    xcb_flush(c);
    return ok;
}

bool keyboard_free(xcb_connection_t* c) {
    // The same check for the keyboard.
    auto* r = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root_of(c), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    return ok;
}

xcb_window_t own_window(xcb_connection_t* c, int16_t x, int16_t y, uint16_t w, uint16_t h, std::string_view property,
                        std::string_view atom) {
    xcb_window_t win = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, root_of(c), x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // The window gets one property holding a single atom, which tells the window manager its type;
    // it is left unmapped and unflushed for the caller.
    const uint32_t value = intern_atom(c, atom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, intern_atom(c, property), XCB_ATOM_ATOM, 32, 1, &value);
    return win;
}

xcb_window_t stated_window(xcb_connection_t* c, std::string_view name, int16_t x, int16_t y, uint16_t w, uint16_t h,
                           const std::vector<std::string_view>& states, std::optional<uint32_t> background) {
    xcb_window_t win = xcb_generate_id(c);
    const uint32_t pixel = background.value_or(0);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, root_of(c), x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, background ? XCB_CW_BACK_PIXEL : 0, background ? &pixel : nullptr);
    std::vector<uint32_t> atoms;
    for (std::string_view a : states) atoms.push_back(intern_atom(c, a));
    // _NET_WM_STATE is written only when states are given, so a window with none has no such
    // property.
    if (!atoms.empty())
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, intern_atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.data());
    set_name(c, win, name);
    return win;
}

xcb_window_t map_panel(xcb_connection_t* c, int16_t x, int16_t y, uint16_t w, uint16_t h,
                       const std::array<uint32_t, 12>& strut) {
    // A dock window with its twelve-value partial strut set before mapping, so the manager sees
    // the strut when it first handles the map.
    xcb_window_t panel = own_window(c, x, y, w, h, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
    set_panel_strut(c, panel, strut);
    xcb_map_window(c, panel);
    xcb_flush(c);
    return panel;
}

void set_panel_strut(xcb_connection_t* c, xcb_window_t panel, const std::array<uint32_t, 12>& strut) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, intern_atom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                        32, 12, strut.data());
    xcb_flush(c);
}

void set_name(xcb_connection_t* c, xcb_window_t w, std::string_view name) {
    // Not flushed; callers flush once after their other requests.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(name.size()),
                        name.data());
}

void withdraw(xcb_connection_t* c, xcb_window_t w) {
    // The real unmap comes first; the synthetic UnmapNotify on the root follows.
    xcb_unmap_window(c, w);
    tell_withdrawn(c, w);
}

void tell_withdrawn(xcb_connection_t* c, xcb_window_t w) {
    xcb_unmap_notify_event_t ev{};
    ev.response_type = XCB_UNMAP_NOTIFY;
    ev.event = root_of(c);
    ev.window = w;
    // Sent to the root with the substructure masks, which reaches a manager selecting substructure
    // redirect there even when the window was never mapped.
    xcb_send_event(c, 0, ev.event, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

bool fills_in_steps(xcb_connection_t* c, xcb_window_t client, xcb_window_t frame, int x, int y, int w, int h) {
    auto hints = property_u32(c, client, "WM_NORMAL_HINTS");
    auto g = geometry_of(c, frame);
    // The check needs the size hints as exactly 18 values and a readable frame geometry.
    if (hints.size() != 18 || !g) return false;
    // When the flag word has the 64 bit set, fields 9 and 10 give the width and height steps; a
    // step of 0 counts as 1.
    const int inc_w = (hints[0] & 64) ? std::max(int(hints[9]), 1) : 1;
    const int inc_h = (hints[0] & 64) ? std::max(int(hints[10]), 1) : 1;
    // Per axis the frame must fit within the area, fall short of it by less than one step, and be
    // centred; with extent 1000, step 7 and size 995, start + 2 is the only position that passes.
    auto axis = [](int pos, int size, int start, int extent, int inc) {
        return size <= extent && size > extent - inc && pos == start + (extent - size) / 2;
    };
    return axis(g->x, g->width, x, w, inc_w) && axis(g->y, g->height, y, h, inc_h);
}

Child& WmTest::start_wm(std::string_view config_toml, bool sofara) {
    // An empty config writes nothing, so the manager reads whatever is already in the config
    // directory.
    if (!config_toml.empty()) write_file(x->config_dir(sofara ? "sofara" : "halvane") / "config.toml", config_toml);
    Child& wm = x->start_wm({}, sofara);
    c = x->connect();
    if (!c) {
        // A fatal failure ends the test here: nothing after works without `c`.
        [&] {
            FAIL() << "cannot connect to " << x->display() << " (its server "
                   << (x->server().process().running() ? "runs" : "has exited") << ")";
        }();
        return wm;
    }
    auto checked = [&] { return !property_u32(c.get(), root(), "_NET_SUPPORTING_WM_CHECK").empty(); };
    // checked() is called once more because the wait also ends when the manager exits.
    if (!wait_until([&] { return checked() || !wm.running(); }, startup_timeout) || !checked()) {
        [&] {
            FAIL() << "halvane "
                   << (wm.running() ? "did not set _NET_SUPPORTING_WM_CHECK within a minute"
                                    : "exited before it set _NET_SUPPORTING_WM_CHECK")
                   << "\n" << wm.err() << x->log_text();
        }();
    }
    return wm;
}

std::pair<xcb_window_t, xcb_window_t> WmTest::framed_own(xcb_connection_t* own, std::string_view name, int16_t x0,
                                                         int16_t y0, uint16_t w, uint16_t h,
                                                         std::string_view property, std::string_view atom) {
    xcb_window_t win = own_window(own, x0, y0, w, h, property, atom);
    set_name(own, win, name);
    xcb_map_window(own, win);
    xcb_flush(own);
    return framed(name);
}

std::pair<xcb_window_t, xcb_window_t> WmTest::framed_placed(xcb_connection_t* own, std::string_view name, int16_t x0,
                                                            int16_t y0, uint16_t w, uint16_t h, uint32_t position_flag) {
    xcb_window_t win = stated_window(own, name, x0, y0, w, h, {});
    // Only the flags word and the x and y fields are set; the other 15 values are zero.
    const uint32_t hints[18] = {position_flag, uint32_t(x0), uint32_t(y0)};
    xcb_change_property(own, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    xcb_map_window(own, win);
    xcb_flush(own);
    return framed(name);
}

std::pair<xcb_window_t, xcb_window_t> WmTest::framed_user_placed(xcb_connection_t* own, std::string_view name,
                                                                 int16_t x0, int16_t y0, uint16_t w, uint16_t h) {
    constexpr uint32_t US_POSITION = 1;
    return framed_placed(own, name, x0, y0, w, h, US_POSITION);
}

std::pair<xcb_window_t, xcb_window_t> WmTest::framed_program_placed(xcb_connection_t* own, std::string_view name,
                                                                    int16_t x0, int16_t y0, uint16_t w, uint16_t h) {
    constexpr uint32_t P_POSITION = 4;
    return framed_placed(own, name, x0, y0, w, h, P_POSITION);
}

std::pair<xcb_window_t, xcb_window_t> WmTest::dialog(xcb_connection_t* own, xcb_window_t parent,
                                                     std::string_view name, int16_t x0, int16_t y0) {
    // A fixed 200x120 dialog, marked transient for parent, which must be a window the server
    // knows.
    xcb_window_t w = own_window(own, x0, y0, 200, 120, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    set_name(own, w, name);
    xcb_change_property(own, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &parent);
    xcb_map_window(own, w);
    xcb_flush(own);
    return framed(name);
}

std::pair<xcb_window_t, xcb_window_t> WmTest::framed_xterm(std::string_view title,
                                                           const std::vector<std::string>& args) {
    x->start_xterm(title, args);
    return framed(title);
}

bool WmTest::Typist::received(std::string_view letters) const {
    // A substring test on the whole typed file, so earlier letters count as well.
    return read_file(file).find(letters) != std::string::npos;
}

WmTest::Typist WmTest::typist(std::string_view title, std::string_view geometry) {
    Typist t;
    t.file = x->root() / (std::string(title) + ".typed");
    // Raw mode with no echo makes cat write each key to the file as it arrives.
    std::tie(t.client, t.frame) = framed_xterm(
        title, {"-geometry", std::string(geometry), "-e", "sh", "-c", "stty raw -echo; exec cat >'" + t.file.string() + "'"});
    // There once the terminal hands on keys one by one.
    EXPECT_TRUE(wait_until([&] { return fs::exists(t.file); })) << title;
    return t;
}

void WmTest::type(std::string_view letters) {
    ASSERT_EQ(x->run({"xdotool", "type", "--delay", "30", std::string(letters)}).status, 0);
}

void WmTest::take_over_again(bool in_place, Child*& wm) {
    // The current count of "entering event loop" lines in the log; a restart is seen once one more
    // appears.
    const size_t loops = count_of(x->log_text(), "entering event loop");
    if (in_place)
        ASSERT_EQ(x->run({"xdotool", "key", "super+shift+r"}).status, 0);
    else
        wm = &x->start_wm({"--replace"});
    ASSERT_TRUE(x->wait_for_start(*wm, loops + 1)) << x->log_text();
}

std::pair<xcb_window_t, xcb_window_t> WmTest::framed_fixed_yad(std::string_view title) {
    x->start({"yad", "--fixed", "--width=300", "--height=150", "--title=" + std::string(title), "--text=fixed",
              "--no-buttons"});
    auto placed = framed(title);
    if (!placed.second) return placed;
    const xcb_atom_t resize = intern_atom(c.get(), "_NET_WM_ACTION_RESIZE");
    // The wait lasts until yad has fixed its size: the manager has published allowed actions, and
    // resize is not among them.
    EXPECT_TRUE(wait_until([&] {
        auto v = property_u32(c.get(), placed.first, "_NET_WM_ALLOWED_ACTIONS");
        return !v.empty() && std::find(v.begin(), v.end(), resize) == v.end();
    })) << "yad fixes its size once mapped";
    return placed;
}

std::pair<xcb_window_t, xcb_window_t> WmTest::framed(std::string_view name, std::chrono::milliseconds timeout) {
    // The client is first found by name; if it never appears, {0, 0} is returned.
    auto id = x->wait_for_window(name, timeout);
    EXPECT_TRUE(id) << x->log_text();
    if (!id) return {0, 0};
    xcb_window_t frame = 0;
    EXPECT_TRUE(wait_until([&] {
        // frame is overwritten on each try, so on timeout it holds the last parent seen, which may
        // be unset.
        auto p = parent_of(c.get(), *id);
        if (!p || *p == root()) return false;
        frame = *p;
        auto listed = property_u32(c.get(), root(), "_NET_CLIENT_LIST");
        // Framed means reparented away from the root, viewable, and listed in _NET_CLIENT_LIST.
        return viewable(c.get(), *id) && std::find(listed.begin(), listed.end(), *id) != listed.end();
    }, startup_timeout)) << name << " was not managed\n" << x->log_text();
    return {*id, frame};
}

std::pair<Child*, xcb_window_t> WmTest::dockapp(const std::string& program) {
    Child& child = x->start({program});
    xcb_window_t icon = 0;
    bool found = wait_until([&] {
        auto ids = x->run({"xdotool", "search", "--classname", program});
        std::istringstream in(ids.out);
        for (uint32_t id; in >> id;) {
            auto hints = property_u32(c.get(), id, "WM_HINTS");
            // A WM_HINTS flag word with the 8 bit set and a non-zero field 4 gives the icon
            // window.
            if (hints.size() >= 5 && (hints[0] & 8) && hints[4] != 0) icon = hints[4];
        }
        if (icon == 0) return false;
        // The application may first put its icon window into a window of
        // its own; swallowed means a window of another client holds it.
        const uint32_t own = ~xcb_get_setup(c.get())->resource_id_mask;
        auto parent = parent_of(c.get(), icon);
        return parent && *parent != root_of(c.get()) && ((*parent ^ icon) & own) != 0;
    }, startup_timeout, 50ms);
    EXPECT_TRUE(found) << program << " was not swallowed\n" << x->log_text();
    return {&child, icon};
}

void WmTest::handled_by_wm(xcb_connection_t* cc) {
    if (!marker_) {
        // The marker is made once, on c, and reused for every later call.
        marker_ = xcb_generate_id(c.get());
        xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, marker_, root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // Made before another connection names it.
        free(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
    }
    // Deleting first means the wait below sees only extents the manager writes after this message.
    xcb_delete_property(cc, marker_, intern_atom(cc, "_NET_FRAME_EXTENTS"));
    xcb_client_message_event_t msg{};
    msg.response_type = XCB_CLIENT_MESSAGE;
    msg.format = 32;
    msg.window = marker_;
    msg.type = intern_atom(cc, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(cc, 0, root_of(cc), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&msg));
    xcb_flush(cc);
    // The manager writes the four extents only after handling this message, so seeing them shows
    // it has read the events from cc up to here.
    EXPECT_TRUE(wait_until([&] { return property_u32(c.get(), marker_, "_NET_FRAME_EXTENTS").size() == 4; }));
}

std::vector<xcb_window_t> WmTest::desktop_windows() {
    const xcb_atom_t desktop_type = intern_atom(c.get(), "_NET_WM_WINDOW_TYPE_DESKTOP");
    std::vector<xcb_window_t> out;
    for (uint32_t w : property_u32(c.get(), root(), "_NET_CLIENT_LIST"))
        if (property_u32(c.get(), w, "_NET_WM_WINDOW_TYPE") == std::vector<uint32_t>{desktop_type}) out.push_back(w);
    return out;
}

std::vector<xcb_window_t> WmTest::desktop_of_icons(size_t count) {
    // A file on the Desktop gives pcmanfm an icon to show.
    write_file(x->home() / "Desktop" / "notes.txt", "notes\n");
    x->start({"pcmanfm", "--desktop"});
    std::vector<xcb_window_t> found;
    EXPECT_TRUE(wait_until([&] { return (found = desktop_windows()).size() >= count; }, startup_timeout))
        << found.size() << " desktop windows\n" << x->log_text();
    // Waits until the manager has caught up with the desktop windows' events before the test goes
    // on.
    handled_by_wm(c.get());
    return found;
}

xcb_window_t WmTest::active_window() {
    auto v = property_u32(c.get(), root(), "_NET_ACTIVE_WINDOW");
    // 0 when the root has no _NET_ACTIVE_WINDOW.
    return v.empty() ? 0 : v[0];
}

bool WmTest::has_state(xcb_window_t w, std::string_view state) {
    auto v = property_u32(c.get(), w, "_NET_WM_STATE");
    // intern_atom is called on each check.
    return std::find(v.begin(), v.end(), intern_atom(c.get(), state)) != v.end();
}

}  // namespace halvane::e2e
