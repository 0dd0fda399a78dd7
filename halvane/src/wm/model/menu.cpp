/*
 * Turns window-manager facts into menu rows, each a label, an optional icon and a MenuAction, for
 * the root, submenu, theme, log-out, window, tab, group, desktop and window-list menus. It also
 * sizes a menu from its font, places it inside a monitor, and keeps the scroll window of first and
 * shown rows in range. It maps key presses to a highlight, activate or close outcome. MenuRows
 * carries styles alongside rows, and every builder here pushes one style for each row so that the
 * two stay index-aligned.
 */
#include "wm/model/menu.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "common/numeric.h"
#include "common/utf8.h"

namespace halvane::wm {

// ---- MenuAction

MenuAction MenuAction::run(halvane::Action a) {
    // Each factory starts from a default MenuAction and sets the kind plus only the fields that
    // kind reads; every other field keeps its default.
    MenuAction m;
    m.kind = Kind::Action;
    m.action = std::move(a);
    return m;
}
MenuAction MenuAction::exec(std::string command) {
    MenuAction m;
    m.kind = Kind::Exec;
    m.text = std::move(command);
    return m;
}
MenuAction MenuAction::activate(uint32_t window) {
    MenuAction m;
    m.kind = Kind::Activate;
    m.window = window;
    return m;
}
MenuAction MenuAction::switch_desktop(uint32_t desktop) {
    MenuAction m;
    m.kind = Kind::Desktop;
    m.desktop = desktop;
    return m;
}
MenuAction MenuAction::on_window(WindowOp op, uint32_t window, bool flag) {
    MenuAction m;
    m.kind = Kind::Window;
    m.op = op;
    m.window = window;
    m.flag = flag;
    return m;
}
MenuAction MenuAction::to_desktop(uint32_t window, uint32_t desktop) {
    // Built on on_window so the kind is Window and the op is ToDesktop; only the desktop is added.
    MenuAction m = on_window(WindowOp::ToDesktop, window);
    m.desktop = desktop;
    return m;
}
MenuAction MenuAction::merge(WindowOp op, uint32_t window, uint32_t target) {
    MenuAction m = on_window(op, window);
    m.target = target;
    return m;
}
MenuAction MenuAction::open(SubmenuSource source) {
    MenuAction m;
    m.kind = Kind::Submenu;
    m.submenu = std::move(source);
    return m;
}
MenuAction MenuAction::slit_edge(size_t slit, config::SlitEdge edge) {
    MenuAction m;
    m.kind = Kind::SlitEdge;
    m.slit = slit;
    m.edge = edge;
    return m;
}
MenuAction MenuAction::move_dockapp(size_t slit, uint32_t window, bool up) {
    MenuAction m;
    m.kind = Kind::MoveDockapp;
    m.slit = slit;
    m.window = window;
    m.up = up;
    return m;
}
MenuAction MenuAction::send_dockapp(size_t slit, uint32_t window) {
    MenuAction m;
    m.kind = Kind::SendDockapp;
    m.slit = slit;
    m.window = window;
    return m;
}
MenuAction MenuAction::theme(std::string name) {
    MenuAction m;
    m.kind = Kind::Theme;
    m.text = std::move(name);
    return m;
}
MenuAction MenuAction::quit() {
    MenuAction m;
    m.kind = Kind::Quit;
    return m;
}
MenuAction MenuAction::nothing() { return MenuAction{}; }

uint32_t RowStyle::text_flags() const {
    // Packs the indent into the low bits, bold at bit 16 and italic at bit 24: an indent of 8 with
    // bold gives 0x10008.
    return uint32_t(indent) | (bold ? 1u << 16 : 0u) | (italic ? 1u << 24 : 0u);
}

namespace menu {

namespace {

constexpr std::string_view SUBMENU_MARK = " ▸";
constexpr std::string_view CHECK = "✓";

MenuRow row(std::string label, MenuAction action) { return MenuRow{std::move(label), std::nullopt, std::move(action)}; }

SubmenuSource source(SubmenuSource::Kind kind, uint32_t window) { return SubmenuSource{kind, {}, window}; }

std::string checked(std::string_view label, bool on) {
    return on ? fmt::format("{} {}", CHECK, label) : std::string(label);
}

bool is_hidden(uint64_t d, const config::DesktopLayout& layout) {
    return std::find(layout.hidden.begin(), layout.hidden.end(), d) != layout.hidden.end();
}

// The desktop lies in a monitor block whose output is not connected now.
bool in_absent_block(uint64_t d, const DesktopView& view) {
    for (const auto& b : view.layout.monitor_sets)
        if (d >= b.first && d < b.first + b.count)
            return set_of_desktop(d, view.layout.monitor_sets, view.set_present) == 0;
    return false;
}

bool is_current_of_its_set(uint64_t d, const DesktopView& view) {
    size_t set = set_of_desktop(d, view.layout.monitor_sets, view.set_present);
    // The set index is checked against set_desktops before indexing, so an out-of-range set counts
    // as not current.
    return set < view.set_desktops.size() && view.set_desktops[set] == d;
}

// Desktops past the end of occupied count as empty.
bool occupied(uint64_t d, const DesktopView& view) { return d < view.occupied.size() && view.occupied[d]; }

// The active member's title for sorting: no record sorts as empty.
std::string_view sort_title(const GroupFacts& g) {
    const auto* m = g.active_member();
    return m && m->title ? std::string_view(*m->title) : std::string_view();
}

constexpr uint32_t XK_SPACE = 0x20, XK_RETURN = 0xff0d, XK_KP_ENTER = 0xff8d, XK_ESCAPE = 0xff1b, XK_HOME = 0xff50,
                   XK_LEFT = 0xff51, XK_UP = 0xff52, XK_RIGHT = 0xff53, XK_DOWN = 0xff54, XK_PRIOR = 0xff55,
                   XK_NEXT = 0xff56, XK_END = 0xff57, XF86_BACK = 0x1008ff26, XF86_CLOSE = 0x1008ff56;
constexpr uint16_t SHIFT = 0x01, MOD_MASK = 0x4D;

}  // namespace

// ---- Size and place.

uint16_t row_height(float font_size) {
    // Row height is 1.6 times the font size, rounded, with a floor of 18: size 11 gives 17.6, so
    // 18; size 14 gives 22.4, so 22.
    return std::max<uint16_t>(sat_cast<uint16_t>(std::round(font_size * 1.6f)), 18);
}

uint16_t width(uint16_t widest_label, float font_size, bool any_icon, uint16_t rh) {
    // The width is at least about four characters at 0.62 em. An icon column adds one row height
    // and 20 px of padding follows. The result is clamped to between 70 and the cap: a 100 px
    // label at size 11 with no icon gives 120.
    uint16_t w = std::max(widest_label, sat_cast<uint16_t>(font_size * 4.0f * 0.62f));
    if (any_icon) w = sat_add<uint16_t>(w, rh);
    w = sat_add<uint16_t>(w, 20);
    return std::clamp<uint16_t>(w, 70, width_cap(font_size));
}

uint16_t width_cap(float font_size) {
    // The cap is 600 at the built-in size 11 and grows in proportion with larger fonts, but never
    // drops below 600: size 22 gives 1200.
    constexpr float CAP = 600.0f, BUILT_IN_FONT_SIZE = 11.0f;
    return std::max(uint16_t(CAP), sat_cast<uint16_t>(CAP * font_size / BUILT_IN_FONT_SIZE));
}

uint16_t height(size_t rows, uint16_t rh) {
    // The product saturates instead of wrapping, and the floor of 1 keeps an empty menu at a
    // nonzero window height.
    return std::max<uint16_t>(sat_cast<uint16_t>(sat_mul<uint64_t>(rows, rh)), 1);
}

Rect monitor_for(std::span<const MonitorArea> monitors, int16_t x, int16_t y) { return monitor_at(monitors, x, y); }

size_t rows_that_fit(size_t rows, uint16_t rh, uint16_t monitor_height) {
    // The row height is raised to 1 to avoid a division by zero. At least one row shows even on a
    // monitor shorter than a row, and never more than there are: 900 px at 22 px rows gives 40.
    return std::min(rows, std::max<size_t>(monitor_height / std::max<uint16_t>(rh, 1), 1));
}

size_t scroll_to(size_t first, size_t shown, size_t rows, size_t row) {
    // Scrolls as little as needed to bring the row into [first, first+shown): with first 0, shown
    // 10 and row 14 the result is 5, so row 14 sits at the bottom. An out-of-range row or nothing
    // shown leaves first as it is.
    if (row >= rows || shown == 0) return first;
    if (row < first) return row;
    if (row >= first + shown) return row + 1 - shown;
    return first;
}

std::optional<int> wheel_steps(uint8_t button) {
    // Buttons 4 and 5 are the X wheel up and down.
    if (button == 4) return -1;
    if (button == 5) return 1;
    return std::nullopt;
}

size_t scroll_wheel(size_t first, size_t shown, size_t rows, int steps) {
    // last_first is the first row that puts the last row at the bottom, with 50 rows and 20 shown
    // it is 30. Wheel moves go WHEEL_ROWS per step and are clamped between 0 and that value, so a
    // menu that fits never scrolls.
    const size_t last_first = rows > shown ? rows - shown : 0;
    const size_t by = size_t(std::abs(steps)) * WHEEL_ROWS;
    if (steps < 0) return first > by ? first - by : 0;
    return std::min(sat_add<size_t>(first, by), last_first);
}

bool hidden_above(const Menu& m) { return m.first > 0; }
// The saturating add keeps first plus shown from wrapping.
bool hidden_below(const Menu& m) { return sat_add<size_t>(m.first, m.shown) < m.rows.size(); }

std::pair<int16_t, int16_t> place(const Rect& mon, int16_t x, int16_t y, uint16_t w, uint16_t h) {
    // Clamps p into [start, start+extent-size] and applies start last, so a menu larger than the
    // monitor sits at its top or left edge. On a 1920 px wide monitor, a 300 px menu asked at x
    // 1800 moves to 1620.
    auto fit = [](int16_t p, int16_t start, uint16_t extent, uint16_t size) {
        int16_t last = Rect::clamp_coord(int64_t(start) + extent - size);
        return std::max(std::min(p, last), start);
    };
    return {fit(x, mon.x, mon.w, w), fit(y, mon.y, mon.h, h)};
}

std::optional<size_t> row_at(const Menu& m, int32_t x, int32_t y) {
    if (m.row_height == 0) return std::nullopt;
    // Counts only the rows actually drawn after first, so a point below a short tail misses. The
    // bottom edge is computed in 64 bits to avoid overflow.
    const size_t shown = std::min(m.shown, m.rows.size() - std::min(m.first, m.rows.size()));
    int64_t bottom = int64_t(m.y) + int64_t(shown) * m.row_height;
    if (x < m.x || y < m.y || x >= int64_t(m.x) + m.width || y >= bottom) return std::nullopt;
    // A point 45 px below the top with 20 px rows lands on first + 2.
    return m.first + size_t(y - m.y) / m.row_height;
}

std::pair<int16_t, int16_t> key_activation_point(const Menu& m, size_t row) {
    // The point is 8 px in from the left at the top of the row's visible slot; a row above first
    // maps to the top slot.
    const size_t place = row > m.first ? row - m.first : 0;
    uint16_t down = sat_cast<uint16_t>(sat_mul<uint64_t>(place, m.row_height));
    return {Rect::clamp_coord(int64_t(m.x) + 8), Rect::clamp_coord(int64_t(m.y) + down)};
}

// ---- Keys.

size_t row_up(std::optional<size_t> h, size_t n) {
    // Moving up from no highlight, from row 0 or from a stale index wraps to the last row; n must
    // be nonzero, which key guarantees.
    if (!h || *h == 0 || *h > n) return n - 1;
    return *h - 1;
}

size_t row_down(std::optional<size_t> h, size_t n) {
    // Moving down from no highlight goes to row 0, and from the last row the modulo wraps it to
    // row 0.
    if (!h) return 0;
    return (*h + 1) % n;
}

bool is_jump_char(uint32_t k) {
    // Only keysyms below 256 qualify, where Latin-1 keysyms equal their code points. Accepted are
    // ASCII letters and digits and the Latin-1 letters and number signs, with × and ÷ left out.
    if (k >= 256) return false;
    if ((k >= '0' && k <= '9') || (k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z')) return true;
    // Latin-1 letters (ª µ º À-Ö Ø-ö ø-ÿ) and numbers (² ³ ¹ ¼ ½ ¾).
    if (k == 0xAA || k == 0xB5 || k == 0xBA) return true;
    if (k >= 0xC0 && k != 0xD7 && k != 0xF7) return true;
    return k == 0xB2 || k == 0xB3 || k == 0xB9 || (k >= 0xBC && k <= 0xBE);
}

char32_t lower_first(char32_t c) {
    // ASCII is lowered directly. Other characters go through UTF-8 lowering and the first code
    // point is taken, keeping c when lowering yields nothing.
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    std::u32string lowered = utf8::decode(utf8::to_lower(utf8::encode(c)));
    return lowered.empty() ? c : lowered[0];
}

std::optional<size_t> jump_to_letter(std::span<const MenuRow> rows, std::optional<size_t> h, char32_t lowered) {
    const size_t n = rows.size();
    // The search starts just after the highlighted row and wraps around, so pressing the same
    // letter again cycles through the matching rows. Rows with empty labels are skipped.
    const size_t start = h ? *h + 1 : 0;
    for (size_t i = 0; i < n; ++i) {
        size_t r = (start + i) % n;
        const std::string& label = rows[r].label;
        if (label.empty()) continue;
        // A character is at most four bytes: decoding them finds the first.
        std::u32string first = utf8::decode(std::string_view(label).substr(0, 4));
        if (lower_first(first[0]) == lowered) return r;
    }
    return std::nullopt;
}

KeyOutcome key(std::span<const MenuRow> rows, std::optional<size_t> h, std::optional<uint32_t> keysym,
               uint16_t state) {
    using K = KeyOutcome::Kind;
    const size_t n = rows.size();
    // An empty menu closes on any key, even one with no keysym.
    if (n == 0) return {K::Close};
    if (!keysym) return {};
    // A stale highlight past the end is treated as none, which keeps the later rows[*h] in range.
    if (h && *h >= n) h.reset();
    auto highlight = [](size_t r) { return KeyOutcome{K::Highlight, r}; };
    switch (*keysym) {
    case XK_RETURN:
    case XK_KP_ENTER:
    // Return, keypad Enter and Space activate only when a row is highlighted. Right only opens a
    // highlighted submenu row.
    case XK_SPACE: return h ? KeyOutcome{K::Activate, *h} : KeyOutcome{};
    case XK_RIGHT:
        if (h && rows[*h].action.kind == MenuAction::Kind::Submenu) return {K::Activate, *h};
        return {};
    case XK_ESCAPE:
    case XK_LEFT:
    case XF86_BACK:
    case XF86_CLOSE: return {K::Close};
    case XK_UP: return highlight(row_up(h, n));
    case XK_DOWN: return highlight(row_down(h, n));
    case XK_HOME: return highlight(0);
    case XK_END: return highlight(n - 1);
    // Page Up and Page Down move by five rows and are clamped: from row 3 Page Up goes to 0, from
    // row 7 to 2. Page Down with no highlight goes to row 0.
    case XK_PRIOR: return highlight(h && *h > 4 ? *h - 5 : 0);
    case XK_NEXT: return highlight(h ? std::min(*h + 5, n - 1) : 0);
    default: break;
    }
    // Letter jumps need no modifier, or Shift alone, among the bits MOD_MASK keeps. lower_first
    // folds the Shift-typed capital, so A and a find the same row.
    const uint16_t mods = state & MOD_MASK;
    if ((mods != 0 && mods != SHIFT) || !is_jump_char(*keysym)) return {};
    if (auto r = jump_to_letter(rows, h, lower_first(char32_t(*keysym)))) return highlight(*r);
    return {};
}

// ---- Root, log-out and theme menus.

MenuRow item_row(const config::MenuItem& item, std::vector<size_t> path) {
    // A submenu item is labelled with the mark and opens by its index path; any other item runs
    // its command.
    if (!item.submenu.empty())
        return MenuRow{fmt::format("{}{}", item.label, SUBMENU_MARK), item.icon,
                       MenuAction::open(SubmenuSource{SubmenuSource::Kind::Path, std::move(path), 0})};
    return MenuRow{item.label, item.icon, MenuAction::exec(item.command)};
}

std::vector<MenuRow> root_rows(std::span<const config::MenuItem> items, bool have_themes) {
    std::vector<MenuRow> rows;
    rows.reserve(items.size() + 4);
    // Each top-level item gets the path {i}. The fixed rows follow: Themes only when themes exist,
    // then Reconfigure, Restart and Exit, which the extra reserve of 4 covers.
    for (size_t i = 0; i < items.size(); ++i) rows.push_back(item_row(items[i], {i}));
    if (have_themes) rows.push_back(row("Themes", MenuAction::open(source(SubmenuSource::Kind::Themes, 0))));
    rows.push_back(row("Reconfigure", MenuAction::run(Action::of(Action::Kind::Reconfigure))));
    rows.push_back(row("Restart", MenuAction::run(Action::of(Action::Kind::Restart))));
    rows.push_back(row("Exit", MenuAction::run(Action::of(Action::Kind::Quit))));
    return rows;
}

std::optional<std::vector<MenuRow>> path_rows(std::span<const config::MenuItem> items, std::span<const size_t> path) {
    std::span<const config::MenuItem> level = items;
    // Walks the path through nested submenus; any index out of range yields nullopt, and an empty
    // path gives the top-level items.
    for (size_t i : path) {
        if (i >= level.size()) return std::nullopt;
        level = level[i].submenu;
    }
    std::vector<size_t> up(path.begin(), path.end());
    // The Back row opens the parent path, this path minus its last index.
    if (!up.empty()) up.pop_back();
    std::vector<MenuRow> rows;
    rows.reserve(level.size() + 1);
    rows.push_back(row("◂ Back", MenuAction::open(SubmenuSource{SubmenuSource::Kind::Path, std::move(up), 0})));
    for (size_t j = 0; j < level.size(); ++j) {
        // Each child's path extends this one by its index: child 3 under {2,0} gets {2,0,3}.
        std::vector<size_t> p(path.begin(), path.end());
        p.push_back(j);
        rows.push_back(item_row(level[j], std::move(p)));
    }
    return rows;
}

std::vector<MenuRow> theme_rows(std::span<const std::string> names, const std::optional<std::string>& current) {
    std::vector<MenuRow> rows;
    rows.reserve(names.size());
    for (const auto& name : names)
        rows.push_back(row(name == current ? fmt::format("{}  {}", name, CHECK) : name, MenuAction::theme(name)));
    return rows;
}

std::vector<MenuRow> logout_rows(std::string_view title) {
    // Cancel comes first, ahead of the row that quits.
    return {row("Cancel", MenuAction::nothing()), row(fmt::format("Log out of {}", title), MenuAction::quit())};
}

// ---- Window, tab and group menus.

std::vector<MenuRow> window_menu_rows(uint32_t w, const WindowFacts& f) {
    using Op = WindowOp;
    using S = SubmenuSource::Kind;
    // Movie mode is checked only for the Cover fullscreen mode, while Fullscreen is checked for
    // any mode.
    const bool cover = f.fullscreen && *f.fullscreen == config::FullscreenMode::Cover;
    std::vector<MenuRow> rows;
    rows.reserve(15);
    rows.push_back(row("Minimize", MenuAction::on_window(Op::Minimize, w)));
    // A window of fixed size is not maximized: no row that would do nothing.
    if (f.maximized || !f.fixed_size)
        rows.push_back(row(f.maximized ? "Restore" : "Maximize", MenuAction::on_window(Op::ToggleMaximize, w)));
    rows.push_back(row(checked("Fullscreen", f.fullscreen.has_value()), MenuAction::on_window(Op::ToggleFullscreen, w)));
    rows.push_back(row(checked("Movie mode", cover), MenuAction::on_window(Op::ToggleMovie, w)));
    rows.push_back(row(f.shaded ? "Unshade" : "Shade", MenuAction::on_window(Op::ToggleShade, w)));
    rows.push_back(row("Center", MenuAction::on_window(Op::Center, w, false)));
    rows.push_back(row("Center in free area", MenuAction::on_window(Op::Center, w, true)));
    rows.push_back(row(checked("Sticky (all desktops)", f.sticky), MenuAction::on_window(Op::ToggleSticky, w)));
    rows.push_back(row(checked("Picture-in-picture", f.above), MenuAction::on_window(Op::ToggleAbove, w)));
    // Grouping rows appear only when other groups exist. Merge, like Detach, also needs at least
    // two tabs.
    if (f.other_groups) {
        rows.push_back(row("Group with… ▸", MenuAction::open(source(S::GroupWith, w))));
        if (f.tabs >= 2) rows.push_back(row("Merge group with… ▸", MenuAction::open(source(S::MergeGroupWith, w))));
    }
    if (f.tabs >= 2) rows.push_back(row("Detach this tab", MenuAction::on_window(Op::Detach, w)));
    rows.push_back(row("Send to desktop… ▸", MenuAction::open(source(S::SendToDesktop, w))));
    rows.push_back(row("Close", MenuAction::on_window(Op::Close, w)));
    rows.push_back(row("Kill", MenuAction::on_window(Op::Kill, w)));
    return rows;
}

std::vector<MenuRow> tab_menu_rows(uint32_t w, const WindowFacts& f) {
    using Op = WindowOp;
    using S = SubmenuSource::Kind;
    std::vector<MenuRow> rows;
    // Move left needs a known tab index above 0, and move right needs one below the last; the flag
    // is true for right.
    if (f.tab && *f.tab > 0) rows.push_back(row("Move tab left", MenuAction::on_window(Op::MoveTab, w, false)));
    if (f.tab && *f.tab + 1 < f.tabs) rows.push_back(row("Move tab right", MenuAction::on_window(Op::MoveTab, w, true)));
    if (f.other_groups) {
        rows.push_back(row("Group with… ▸", MenuAction::open(source(S::GroupWith, w))));
        if (f.tabs >= 2) rows.push_back(row("Merge group with… ▸", MenuAction::open(source(S::MergeGroupWith, w))));
    }
    if (f.tabs >= 2) rows.push_back(row("Detach this tab", MenuAction::on_window(Op::Detach, w)));
    rows.push_back(row("Close", MenuAction::on_window(Op::Close, w)));
    return rows;
}

bool offer_filter(uint32_t desktop, const DesktopView& view) {
    // Sticky and unhidden desktops pass; a hidden desktop passes only while it is its monitor
    // set's current desktop.
    if (desktop == STICKY || !is_hidden(desktop, view.layout)) return true;
    return is_current_of_its_set(desktop, view);
}

void sort_offer(std::vector<GroupFacts>& groups) {
    // Groups sort by desktop, then by the active member's title (empty when there is none), then
    // by id.
    std::stable_sort(groups.begin(), groups.end(), [](const GroupFacts& a, const GroupFacts& b) {
        return std::tuple(a.desktop, sort_title(a), a.id) < std::tuple(b.desktop, sort_title(b), b.id);
    });
}

std::string desktop_label(uint64_t d, const config::DesktopLayout& layout) {
    // The label is the configured name or the 1-based number, prefixed by the output of the first
    // monitor block containing the desktop. Desktop 4 with no name gives "5", and inside a block
    // on output left it gives "left: 5".
    std::string text = d < layout.names.size() ? layout.names[d] : fmt::format("{}", d + 1);
    for (const auto& b : layout.monitor_sets)
        if (d >= b.first && d < b.first + b.count) return fmt::format("{}: {}", b.output, text);
    return text;
}

std::string group_row_label(const GroupFacts& g, const config::DesktopLayout& layout) {
    // Sticky groups show "*". A missing or empty title shows "window", and "(+n)" counts the other
    // members: three members give "[2] Editor (+2)".
    std::string desktop = g.desktop == STICKY              ? std::string("*")
                          : g.desktop < layout.names.size() ? layout.names[g.desktop]
                                                            : fmt::format("{}", uint64_t(g.desktop) + 1);
    const auto* m = g.active_member();
    std::string_view title = m && m->title && !m->title->empty() ? std::string_view(*m->title) : "window";
    if (g.members.size() > 1) return fmt::format("[{}] {} (+{})", desktop, title, g.members.size() - 1);
    return fmt::format("[{}] {}", desktop, title);
}

MenuRows group_rows(std::span<const GroupFacts> offer, WindowOp op, uint32_t window,
                    const config::DesktopLayout& layout) {
    MenuRows out;
    for (const auto& g : offer) {
        const auto* m = g.active_member();
        // A group without an active member gets neither a row nor a style, keeping both vectors
        // aligned. The merge target is the active member's window.
        if (!m) continue;
        out.rows.push_back(row(group_row_label(g, layout), MenuAction::merge(op, window, m->window)));
        out.styles.push_back(RowStyle{0, false, g.iconified});
    }
    return out;
}

std::vector<MenuRow> desktop_rows(uint32_t window, std::optional<uint32_t> mark, const DesktopView& view) {
    std::vector<MenuRow> rows;
    for (uint64_t j = 0; j < view.layout.count; ++j) {
        // Hidden desktops are never offered here, and desktops in an absent block only when
        // occupied. The dot marks the desktop that equals mark.
        if (is_hidden(j, view.layout)) continue;
        if (in_absent_block(j, view) && !occupied(j, view)) continue;
        std::string_view dot = mark && *mark == j ? "•" : " ";
        rows.push_back(row(fmt::format("{} {}", dot, desktop_label(j, view.layout)),
                           MenuAction::to_desktop(window, uint32_t(j))));
    }
    return rows;
}

// ---- The window list.

void window_list_rows(std::span<const GroupFacts> groups, float font_size, MenuRows& out) {
    // The indent is three quarters of the font size. In a group of two or more, the active member
    // comes first in bold and the others follow indented; single members sit flat.
    const uint16_t indent = sat_cast<uint16_t>(font_size * 0.75f);
    auto add = [&](const GroupFacts::Member& m, RowStyle style) {
        // An untitled window shows its id in hex, such as 0x1a00007.
        std::string name = m.title && !m.title->empty() ? *m.title : fmt::format("0x{:x}", m.window);
        out.rows.push_back(row(fmt::format("   ▸ {}", name), MenuAction::activate(m.window)));
        out.styles.push_back(style);
    };
    for (const auto& g : groups) {
        if (g.members.size() >= 2 && g.active_member()) {
            add(g.members[g.active], RowStyle{0, true, g.iconified});
            for (size_t i = 0; i < g.members.size(); ++i)
                if (i != g.active) add(g.members[i], RowStyle{indent, false, g.iconified});
        } else {
            for (const auto& m : g.members) add(m, RowStyle{0, false, g.iconified});
        }
    }
}

MenuRows window_list(std::span<const GroupFacts> offer, const DesktopView& view, float font_size) {
    std::map<uint32_t, std::vector<GroupFacts>> buckets;  // STICKY sorts last
    // Windows that skip the taskbar are still listed while iconified.
    for (const auto& g : offer)
        if (!g.skip_taskbar || g.iconified) buckets[g.desktop].push_back(g);

    MenuRows out;
    // The static empty vector lets bucket return a reference for desktops that have no groups.
    static const std::vector<GroupFacts> none;
    auto bucket = [&](uint32_t d) -> const std::vector<GroupFacts>& {
        auto it = buckets.find(d);
        return it == buckets.end() ? none : it->second;
    };
    // Every desktop that passes the filters gets a header row, even with no windows, and the
    // header switches to it. A hidden desktop shows only while it is current in its set, and a
    // desktop in an absent block only while occupied.
    for (uint64_t d = 0; d < view.layout.count; ++d) {
        if (in_absent_block(d, view) && !occupied(d, view)) continue;
        if (is_hidden(d, view.layout) && !is_current_of_its_set(d, view)) continue;
        out.rows.push_back(row(fmt::format("Desktop: {}", desktop_label(d, view.layout)),
                               MenuAction::switch_desktop(uint32_t(d))));
        out.styles.push_back(RowStyle{});
        window_list_rows(bucket(uint32_t(d)), font_size, out);
    }
    // Sticky groups get their own header, which does nothing, and only when there is at least one.
    if (const auto& sticky = bucket(STICKY); !sticky.empty()) {
        out.rows.push_back(row("All desktops", MenuAction::nothing()));
        out.styles.push_back(RowStyle{});
        window_list_rows(sticky, font_size, out);
    }
    return out;
}

}  // namespace menu
}  // namespace halvane::wm
