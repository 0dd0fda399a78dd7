#pragma once
// End-to-end fixture for tests that drive a running window manager with real
// clients: start it with a configuration, wait until it manages the screen,
// and look at frames, stacking, focus and pixels through a plain xcb
// connection of the test's own.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "support/xserver.h"

namespace halvane::e2e {

xcb_window_t root_of(xcb_connection_t* c);
std::optional<xcb_window_t> parent_of(xcb_connection_t* c, xcb_window_t w);
bool exists(xcb_connection_t* c, xcb_window_t w);
// XCB_MAP_STATE_*; none once the window is gone.
std::optional<uint8_t> map_state(xcb_connection_t* c, xcb_window_t w);
bool viewable(xcb_connection_t* c, xcb_window_t w);
// Unmapped itself, not only hidden with an unmapped parent.
bool unmapped(xcb_connection_t* c, xcb_window_t w);
// The window that has the keys (0 when it cannot be asked).
xcb_window_t input_focus(xcb_connection_t* c);
// Position (relative to the parent) and size; none once the window is gone.
std::optional<xcb_get_geometry_reply_t> geometry_of(xcb_connection_t* c, xcb_window_t w);
// The 24-bit colour of one pixel of a window; none when it cannot be read.
std::optional<uint32_t> pixel_at(xcb_connection_t* c, xcb_window_t w, int16_t x, int16_t y);
// Children of the root from the top of the stack down, as xwininfo lists them.
std::vector<xcb_window_t> stacking_from_top(const XSession& x);
// A new unmapped top-level window of the test's own whose ATOM property (a
// window type, a state) holds one atom.
xcb_window_t own_window(xcb_connection_t* c, int16_t x, int16_t y, uint16_t w, uint16_t h, std::string_view property,
                        std::string_view atom);
// A new unmapped top-level window of the test's own, named, whose
// _NET_WM_STATE lists these atoms (no property for none), as a client sets
// it before the first map; filled with one colour when one is given.
xcb_window_t stated_window(xcb_connection_t* c, std::string_view name, int16_t x, int16_t y, uint16_t w, uint16_t h,
                           const std::vector<std::string_view>& states, std::optional<uint32_t> background = {});
// A panel of the test's own, mapped: a dock window that reserves screen
// edges with _NET_WM_STRUT_PARTIAL (left, right, top, bottom, then the
// ranges along each edge).
xcb_window_t map_panel(xcb_connection_t* c, int16_t x, int16_t y, uint16_t w, uint16_t h,
                       const std::array<uint32_t, 12>& strut);
// A panel's new _NET_WM_STRUT_PARTIAL, as it sets it laying itself out again.
void set_panel_strut(xcb_connection_t* c, xcb_window_t panel, const std::array<uint32_t, 12>& strut);
// Sets WM_NAME, so the fixture finds the window by it.
void set_name(xcb_connection_t* c, xcb_window_t w, std::string_view name);
// What XWithdrawWindow sends, not flushed: the unmap, and the synthetic
// UnmapNotify to the root that tells the window manager even of a window
// that was not mapped (a hidden tab, one not yet framed).
void withdraw(xcb_connection_t* c, xcb_window_t w);
// The synthetic UnmapNotify alone.
void tell_withdrawn(xcb_connection_t* c, xcb_window_t w);
// Whether a frame fills the area (x, y, w, h) as far as its client's
// resize increments let it: short of it by less than one increment on each
// axis and centred in it, as a maximized terminal is.
bool fills_in_steps(xcb_connection_t* c, xcb_window_t client, xcb_window_t frame, int x, int y, int w, int h);

// An override-redirect child of the root on screen (a menu, the banner, the
// size readout, a pager strip), with its place and size.
struct Popup {
    xcb_window_t window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};
std::vector<Popup> shown_popups(xcb_connection_t* c);

// Whether another client can take the pointer, or the keyboard, right now: a
// grab attempt that succeeds (and is given back at once). Nobody, the window
// manager least of all, holds it.
bool pointer_free(xcb_connection_t* c);
bool keyboard_free(xcb_connection_t* c);

// A Tk toplevel of python3-tk, run by Debian's /usr/bin/python3 (the python3
// on PATH may have no Tk) and driven through files: each line added with
// tcl() is run as a Tcl command, and state() is what Tk's `wm state .` says.
class TkWindow {
public:
    TkWindow(XSession& x, std::string_view title, std::string_view geometry);
    void tcl(std::string_view command);
    std::string state() const;  // "normal", "iconic", ...; empty before Tk runs

private:
    fs::path commands_, state_;
};

class WmTest : public XvfbTest {
protected:
    // Writes config.toml (when given), starts halvane (or sofara), connects
    // `c` and waits for the check window; a fatal failure that says why when
    // it cannot.
    Child& start_wm(std::string_view config_toml = {}, bool sofara = false);
    // Waits until a window of this name is managed: viewable in a frame and
    // listed in _NET_CLIENT_LIST. Gives {client, frame}, or {0, 0} and a
    // failure.
    std::pair<xcb_window_t, xcb_window_t> framed(std::string_view name,
                                                 std::chrono::milliseconds timeout = startup_timeout);
    // Starts an xterm and waits until it is framed.
    std::pair<xcb_window_t, xcb_window_t> framed_xterm(std::string_view title, const std::vector<std::string>& args = {});
    // An xterm that writes every key it receives into a file as it comes.
    struct Typist {
        xcb_window_t client = 0, frame = 0;
        fs::path file;
        bool received(std::string_view letters) const;
    };
    Typist typist(std::string_view title, std::string_view geometry);
    // xdotool types the letters into whatever has the keys.
    void type(std::string_view letters);
    // A restart in place (Super+Shift+r, bound to restart by the test) or a
    // new instance that replaces the running one (`wm`, then the new one):
    // returns once the new one has entered its loop.
    void take_over_again(bool in_place, Child*& wm);
    // Starts yad --fixed at 300x150 and waits until it is framed and its
    // allowed actions offer no resize: yad fixes its size only once mapped.
    std::pair<xcb_window_t, xcb_window_t> framed_fixed_yad(std::string_view title);
    // A window of the test's own on connection `own` (own_window's, named),
    // mapped and framed.
    std::pair<xcb_window_t, xcb_window_t> framed_own(xcb_connection_t* own, std::string_view name, int16_t x0,
                                                     int16_t y0, uint16_t w, uint16_t h, std::string_view property,
                                                     std::string_view atom);
    // A window of the test's own on connection `own` at a place its user gave
    // (USPosition), named, mapped and framed.
    std::pair<xcb_window_t, xcb_window_t> framed_user_placed(xcb_connection_t* own, std::string_view name, int16_t x0,
                                                             int16_t y0, uint16_t w, uint16_t h);
    // The same at a place its program chose (PPosition).
    std::pair<xcb_window_t, xcb_window_t> framed_program_placed(xcb_connection_t* own, std::string_view name,
                                                                int16_t x0, int16_t y0, uint16_t w, uint16_t h);
    // A dialog of the test's own on connection `own`, transient for
    // `parent`, framed.
    std::pair<xcb_window_t, xcb_window_t> dialog(xcb_connection_t* own, xcb_window_t parent, std::string_view name,
                                                 int16_t x0, int16_t y0);
    // Starts a dock application and waits until a slit holds the icon
    // window it names; returns that window.
    std::pair<Child*, xcb_window_t> dockapp(const std::string& program);
    // The listed windows typed DESKTOP, in _NET_CLIENT_LIST order.
    std::vector<xcb_window_t> desktop_windows();
    // Starts pcmanfm's desktop (one file in ~/Desktop) and waits until
    // `count` desktop windows are listed, one per monitor, and handled;
    // gives them, or fewer and a failure.
    std::vector<xcb_window_t> desktop_of_icons(size_t count = 1);
    // The client window _NET_ACTIVE_WINDOW names (0 for none).
    xcb_window_t active_window();
    // Whether the window's _NET_WM_STATE lists the state.
    bool has_state(xcb_window_t w, std::string_view state);
    // Returns once the window manager has handled everything the client on
    // `cc` sent before, and the server has what the manager sent meanwhile:
    // it answers a frame-extents request in its turn.
    void handled_by_wm(xcb_connection_t* cc);
    xcb_connection_t* conn() { return c.get(); }
    xcb_window_t root() { return root_of(c.get()); }

    XcbPtr c;

private:
    // Mapped with WM_NORMAL_HINTS holding only this position flag and the place.
    std::pair<xcb_window_t, xcb_window_t> framed_placed(xcb_connection_t* own, std::string_view name, int16_t x0,
                                                        int16_t y0, uint16_t w, uint16_t h, uint32_t position_flag);
    xcb_window_t marker_ = 0;
};

}  // namespace halvane::e2e
