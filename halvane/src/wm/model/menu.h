#pragma once
// Pure rules, no X: the popup menu's record, what its rows do, its size and
// place on a monitor, its key table, and the rows of every menu the window
// manager builds (root, log-out, themes, window, tab, group and desktop
// submenus, the window list). Builders take plain facts and give rows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "action.h"
#include "common/rect.h"
#include "config/config.h"
#include "wm/model/desktops.h"
#include "wm/model/monitors.h"

namespace halvane::wm {

// What a Window row does to its window.
enum class WindowOp : uint8_t {
    Close,
    Center,
    ToggleSticky,
    ToggleAbove,
    Minimize,
    ToggleMaximize,
    ToggleFullscreen,
    ToggleMovie,
    ToggleShade,
    ToDesktop,
    MergeWindow,
    MergeGroup,
    Detach,
    MoveTab,
    Kill,
};

// Where a submenu's rows come from when it is entered.
struct SubmenuSource {
    enum class Kind : uint8_t { Path, GroupWith, MergeGroupWith, SendToDesktop, Themes };
    Kind kind = Kind::Path;
    std::vector<size_t> path;  // Path: indices into the root-menu tree; empty is the root menu
    uint32_t window = 0;       // GroupWith, MergeGroupWith, SendToDesktop
    bool operator==(const SubmenuSource&) const = default;
};

// What a row does when it is activated; `kind` says which fields mean anything.
struct MenuAction {
    enum class Kind : uint8_t {
        Action,       // `action`, as a key binding would run it
        Exec,         // `text`, through the shell
        Activate,     // `window`
        Desktop,      // switch to `desktop`
        Window,       // `op` on `window`, with `flag`, `target`, `desktop`
        Submenu,      // `submenu`, opened at the activation point
        SlitEdge,     // slit `slit` to `edge`
        MoveDockapp,  // dock app `window` of slit `slit` one place, `up` or down
        SendDockapp,  // dock app `window` into slit `slit`
        Theme,        // theme `text`
        Quit,
        Nothing,
    };
    Kind kind = Kind::Nothing;
    halvane::Action action;
    std::string text;
    uint32_t window = 0;
    uint32_t desktop = 0;
    uint32_t target = 0;   // Window: a window of the group to merge into
    WindowOp op = WindowOp::Close;
    bool flag = false;     // Window: Center in the free area; MoveTab to the right
    bool up = false;       // MoveDockapp
    size_t slit = 0;
    config::SlitEdge edge = config::SlitEdge::Top;
    SubmenuSource submenu;

    static MenuAction run(halvane::Action a);
    static MenuAction exec(std::string command);
    static MenuAction activate(uint32_t window);
    static MenuAction switch_desktop(uint32_t desktop);
    static MenuAction on_window(WindowOp op, uint32_t window, bool flag = false);
    static MenuAction to_desktop(uint32_t window, uint32_t desktop);
    static MenuAction merge(WindowOp op, uint32_t window, uint32_t target);
    static MenuAction open(SubmenuSource source);
    static MenuAction slit_edge(size_t slit, config::SlitEdge edge);
    static MenuAction move_dockapp(size_t slit, uint32_t window, bool up);
    static MenuAction send_dockapp(size_t slit, uint32_t window);
    static MenuAction theme(std::string name);
    static MenuAction quit();
    static MenuAction nothing();

    bool operator==(const MenuAction&) const = default;
};

struct MenuRow {
    std::string label;
    std::optional<std::string> icon;  // path of a PNG drawn left of the label
    MenuAction action;
    bool operator==(const MenuRow&) const = default;
};

// A row's text style; the all-zero value is plain.
struct RowStyle {
    uint16_t indent = 0;  // pixels, also added to the measured width
    bool bold = false;
    bool italic = false;
    // The painter's text flags: indent in bits 0-15, bold bit 16, italic bit 24.
    uint32_t text_flags() const;
    bool operator==(const RowStyle&) const = default;
};

// Rows and their styles, as a builder hands them to open_menu.
struct MenuRows {
    std::vector<MenuRow> rows;
    std::vector<RowStyle> styles;
};

// The open menu.
struct Menu {
    std::optional<size_t> highlighted;
    std::vector<MenuRow> rows;  // never empty while open
    std::vector<RowStyle> styles;  // one per row
    uint16_t width = 0;
    uint16_t row_height = 0;
    int16_t x = 0, y = 0;
    bool keyboard_grabbed = false;
    // A menu taller than its monitor shows a window of its rows that scrolls:
    // `shown` rows from `first` on.
    size_t first = 0;
    size_t shown = 0;
};

namespace menu {

// ---- Size and place.

// S x 1.6 rounded, never below 18.
uint16_t row_height(float font_size);
// The widest label measure, at least S x 4 x 0.62; an icon column of one row
// height when a row has an icon; 20 px of margin; held to 70 and to the
// widest a menu may be at this font size (width_cap).
uint16_t width(uint16_t widest_label, float font_size, bool any_icon, uint16_t row_height);
// 600 px at the built-in font size, growing with larger fonts so that a label
// of the same length still fits.
uint16_t width_cap(float font_size);
// Row count x row height, at least 1.
uint16_t height(size_t rows, uint16_t row_height);
// The monitor the menu opens on: the one holding the point, else the fallback.
Rect monitor_for(std::span<const MonitorArea> monitors, int16_t x, int16_t y);
// How many of the rows a menu shows at once: all that fit on a monitor this
// tall, at least one. The others are scrolled into view.
size_t rows_that_fit(size_t rows, uint16_t row_height, uint16_t monitor_height);
// The first row shown once `row` is in view: unchanged when it already is,
// else moved just far enough, so the row lands at the top or bottom edge.
size_t scroll_to(size_t first, size_t shown, size_t rows, size_t row);
// Rows one wheel step scrolls.
inline constexpr size_t WHEEL_ROWS = 3;
// The wheel steps of a button: -1 for up (4), +1 for down (5), none for any
// other button.
std::optional<int> wheel_steps(uint8_t button);
// The first row shown after `steps` wheel steps (up when negative), never
// past either end.
size_t scroll_wheel(size_t first, size_t shown, size_t rows, int steps);
// Rows lie hidden above the window, or below it.
bool hidden_above(const Menu& m);
bool hidden_below(const Menu& m);
// Top-left corner: moved left and up so the menu ends inside the monitor, but
// never past its top-left corner.
std::pair<int16_t, int16_t> place(const Rect& monitor, int16_t x, int16_t y, uint16_t width, uint16_t height);
// The row under a root point, if the point lies on the rows shown.
std::optional<size_t> row_at(const Menu& m, int32_t x, int32_t y);
// Where a row activated from the keyboard opens its submenu: 8 px right of
// the menu's left edge, at the row's top where it is shown.
std::pair<int16_t, int16_t> key_activation_point(const Menu& m, size_t row);

// ---- Keys.

// Up and Down, wrapping; without a highlight Up takes the last row and Down
// the first. `rows` is not 0.
size_t row_up(std::optional<size_t> highlighted, size_t rows);
size_t row_down(std::optional<size_t> highlighted, size_t rows);
// A key symbol below 256 that types a digit or a letter (a Latin-1 letter or
// number included).
bool is_jump_char(uint32_t keysym);
// The next row after the highlighted one, wrapping, whose label starts with
// the (lower-cased) character; the highlighted row is tried last.
std::optional<size_t> jump_to_letter(std::span<const MenuRow> rows, std::optional<size_t> highlighted,
                                     char32_t lowered);
// The first character of the lower-case mapping of c.
char32_t lower_first(char32_t c);

struct KeyOutcome {
    enum class Kind : uint8_t { Nothing, Close, Highlight, Activate };
    Kind kind = Kind::Nothing;
    size_t row = 0;  // Highlight, Activate
    bool operator==(const KeyOutcome&) const = default;
};
// What a key press does to the open menu. `keysym` is absent for a key code
// without one; `state` is the event's modifier state.
KeyOutcome key(std::span<const MenuRow> rows, std::optional<size_t> highlighted, std::optional<uint32_t> keysym,
               uint16_t state);

// ---- Root, log-out and theme menus.

// The row of a [[menu]] item at `path`: a submenu row when it has one.
MenuRow item_row(const config::MenuItem& item, std::vector<size_t> path);
// The configured items, then "Themes" (when the library has a theme),
// "Reconfigure", "Restart", "Exit".
std::vector<MenuRow> root_rows(std::span<const config::MenuItem> items, bool have_themes);
// "◂ Back" and the items under `path`; nothing when an index is out of range
// (the caller then opens the root menu). `path` is not empty.
std::optional<std::vector<MenuRow>> path_rows(std::span<const config::MenuItem> items, std::span<const size_t> path);
// One row per theme name, the current one marked.
std::vector<MenuRow> theme_rows(std::span<const std::string> names, const std::optional<std::string>& current);
// "Cancel", then "Log out of <title>".
std::vector<MenuRow> logout_rows(std::string_view title);

// ---- Window, tab and group menus.

// What the window menu and the tab menu show depend on. For a window that is
// not managed every group fact stays false or empty.
struct WindowFacts {
    size_t tabs = 0;                     // members of the window's group
    std::optional<size_t> tab;           // the window's place among them
    bool maximized = false;
    bool fixed_size = false;             // refuses to be maximized
    std::optional<config::FullscreenMode> fullscreen;
    bool shaded = false;
    bool sticky = false;
    bool above = false;
    bool other_groups = false;           // some other group may be offered
};
std::vector<MenuRow> window_menu_rows(uint32_t window, const WindowFacts& facts);
std::vector<MenuRow> tab_menu_rows(uint32_t window, const WindowFacts& facts);

// The desktop sets as the menus read them.
struct DesktopView {
    const config::DesktopLayout& layout;
    const std::vector<bool>& set_present;
    std::span<const uint64_t> set_desktops;  // current desktop per set
    std::vector<bool> occupied;              // per desktop: some group lies on it
};

// A group as the offers and the window list see it.
struct GroupFacts {
    struct Member {
        uint32_t window = 0;
        std::optional<std::string> title;  // absent without a client record
    };
    uint32_t id = 0;
    uint32_t desktop = 0;  // or STICKY
    size_t active = 0;
    std::vector<Member> members;  // tab order
    bool iconified = false;
    bool skip_taskbar = false;

    const Member* active_member() const { return active < members.size() ? &members[active] : nullptr; }
};

// The group may be offered: sticky, on a desktop that is not hidden, or on a
// hidden one that its set shows right now.
bool offer_filter(uint32_t desktop, const DesktopView& view);
// Sorted by desktop (sticky last), active title (bytes, no record as empty),
// then id.
void sort_offer(std::vector<GroupFacts>& groups);
// The configured name of the desktop, else its 1-based number; prefixed with
// the output of the monitor block whose range holds it.
std::string desktop_label(uint64_t desktop, const config::DesktopLayout& layout);
// "[desktop] title", with " (+n)" for the other members.
std::string group_row_label(const GroupFacts& group, const config::DesktopLayout& layout);
// The rows of "Group with… ▸" (MergeWindow) or "Merge group with… ▸"
// (MergeGroup) for `window`, over the sorted offer.
MenuRows group_rows(std::span<const GroupFacts> offer, WindowOp op, uint32_t window,
                    const config::DesktopLayout& layout);
// The rows of "Send to desktop… ▸", `mark` the desktop of the window's group.
std::vector<MenuRow> desktop_rows(uint32_t window, std::optional<uint32_t> mark, const DesktopView& view);

// ---- The window list.

// Appends the window rows of the groups, in order.
void window_list_rows(std::span<const GroupFacts> groups, float font_size, MenuRows& out);
// The whole list over the sorted offer: a section per desktop, then sticky
// windows under "All desktops".
MenuRows window_list(std::span<const GroupFacts> offer, const DesktopView& view, float font_size);

}  // namespace menu
}  // namespace halvane::wm
