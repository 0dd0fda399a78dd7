/*
 * Holds the list of changes for each version and decides, from the version recorded in the state
 * directory's last-version file, whether to show an upgrade notice. parse_version turns dotted
 * text into a comparable Version, and newer_whats_new picks the table entries above a given
 * Version. whats_new_notice ties them together: it rewrites last-version whenever the recorded
 * text differs from the running version. Only when the recorded version is older does it log each
 * newer item and build the banner text. WHATS_NEW is listed newest first, and newer_whats_new
 * keeps that order.
 */
#include "config/whats_new.h"

#include <system_error>

#include "common/utf8.h"
#include "config/fileio.h"
#include "config/files.h"
#include "log.h"

namespace halvane::config {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TARGET = "halvane::config";

// The recorded version must be the one --version reports.
static_assert(RUNNING_VERSION == std::string_view(HALVANE_VERSION));

// Each array becomes the item span of one WHATS_NEW entry, and its texts appear as written in the
// log lines.
constexpr std::string_view ITEMS_0[] = {
    "new key actions next-window:monitor / prev-window:monitor: the window switcher limited to the monitor you're on (the focused window's, else the pointer's); plain next-window still cycles every monitor. Default keys Super+grave / Super+Shift+grave — a [keys] table replaces the defaults, so add them to keys.toml",
    "eight new themes in the Themes menu: autumn, winter, spring, summer, halloween, festive (the teacher-resource page palettes), high-contrast (black on white) and high-contrast-dark (yellow and white on black). They appear in themes/ on the next start; existing theme files are left alone",
    "bora-black, conky-colors and zenburn make the focused window much easier to spot (stronger focused title bar, dimmed unfocused text); a focused window's whole title bar now wears the focused colours. Your copies in themes/ keep their old colours until you delete them (they are re-created)",
    "menus, the pager and banners pick whichever of fg / fg-unfocused reads better on their background",
    "screen lockers started from a key binding (Super+l -> xscreensaver-command -lock) lock on the first try: halvane releases the keyboard and pointer before launching any command, so the locker can grab them while the key is still held. Launched commands no longer linger as zombie processes",
    "sofara-pad: a stick set to \"pointer\" moves the mouse (right-stick = \"pointer\" by default; pointer-speed, pointer-deadzone) and buttons can be bound to Mouse1-5 / WheelUp / WheelDown, so a game pad can click and scroll in a browser. An existing ~/.config/sofara-pad/config.toml keeps its bindings; `sofara-pad --write-config` shows the new defaults",
};
constexpr std::string_view ITEMS_1[] = {
    "new key action lock-window (aliases lock, stay-focused): lock the screen to the focused window — every other window is hidden on every monitor, new windows are held back unless they are the locked window's dialogs, desktop switching / window cycling / menus / spawn / minimize are refused with a reminder banner, and the slits stay visible but ignore clicks; the same action unlocks. Default key Super+Shift+l — a [keys] table replaces the defaults, so add it to keys.toml. A courtesy lock, not a security boundary",
};
constexpr std::string_view ITEMS_2[] = {
    "new top-level key `fullscreen = \"cover\" | \"fill\"`: what a fullscreen request produces — cover the whole monitor above the slits (the default, as before) or fill only the free area so slits and dockapps stay visible; `[[window-rule]] fullscreen = ...` overrides it per window",
    "new key actions: movie / fullscreen-cover (toggle cover mode; from fill it promotes and a second press drops back to fill) and fill / fullscreen-fill; `fullscreen` now follows the policy. New default key Super+Shift+f = movie — a [keys] table replaces the defaults, so add it to keys.toml",
    "title-bar menu gains Fullscreen and Movie mode entries",
    "menus are keyboard-navigable: Up/Down (Page_Up/Down, Home/End) move the highlight, Return/space select, Right drills into a submenu, Escape/Left/Back close, a letter jumps to the next matching row",
    "new key actions root-menu / window-menu / window-list open the menus from the keyboard; default chords Super+x then r / m / w — a [chords] table replaces the defaults, so add them to keys.toml",
    "new key action focus-slit:left|right|top|bottom|N|next|prev gives keyboard focus to a dockapp (vellLauncher, vellVolume, … handle arrows/Return themselves); Tab / Shift+Tab step along the slit, Escape returns to the window. Default chord Super+x then s",
    "new top-level key `auto-group = \"off\" | \"same-class\" | \"all\"`: `all` tabs every new normal window into the current one (one window, the tab strip is the taskbar); dialogs and transients stay separate. `auto-group-same-class = true` still works as the old spelling of same-class",
    "new binary sofara (Halvane Media Center): the same window manager under a TV profile — its own ~/.config/sofara/ with fill-mode fullscreen, one desktop, TV-sized menus and title bars, and remote-control keys; select it from the display manager's session list (sofara.desktop)",
    "new binary sofara-pad: a game pad becomes a keyboard (evdev → XTEST), bindings spelled like keys.toml combos; sofara's startup runs it. dist/sofara-flirc-setup.sh pairs a Flirc IR receiver's buttons to sofara's keys",
    "remote-control keysyms XF86Back/Forward/Stop/Refresh/Favorites/Close/Select/MenuKB/Launch0-9/Red/Green/Yellow/Blue, XF86AudioPause/Record/Rewind/Forward, XF86Video/Music/Pictures now parse in bindings",
};
constexpr std::string_view ITEMS_3[] = {
    "new key actions: move-tab-left / move-tab-right (Super+Control+Left/Right) and last-window (Super+Alt+Tab: flip between the two most recent windows)",
    "new default keys: Super+m maximize, Super+n minimize — a [keys] table replaces the defaults, so add them to keys.toml",
    "Super+left-drag on a tab reorders it without moving the window; dragged off the bar it detaches. The tab icon's right-click menu gains Move tab left/right",
    "moving or resizing a maximized window by hand un-maximizes it; maximize uses the monitor the window is on",
    "an unplugged [[workspaces.monitor]] output folds its desktops onto the primary even when the X server leaves the output lit",
    "title-bar icons for clients that only set the legacy WM_HINTS icon (Emacs, xterm)",
};
constexpr std::string_view ITEMS_4[] = {
    "window list: each desktop row is followed by its own windows (indented, bulleted); sticky windows under \"All desktops\"",
    "hidden desktops: their windows stay out of Group with… / Merge group with… and the window list except while that desktop is current",
    "next-window/prev-window restore a desktop's only window when it is minimized",
};
constexpr std::string_view ITEMS_5[] = {
    "[[workspaces.monitor]] output/count/names/hidden/backgrounds: a second monitor with its own independent desktops (numbered after the primary's)",
    "desktop-next/prev cycle the focused monitor's desktops; move-to-desktop:N slides a window to that desktop's monitor",
    "built-in pager: one strip per monitor with its own desktops; drag-to-edge desktop switch only at outer screen edges",
    "move-to-monitor:next|prev|N|NAME and focus-monitor:... key actions",
    "an absent [[workspaces.monitor]] output's empty desktops are dormant (off pager/cycling/EWMH count)",
    "reconfigure also re-enumerates monitors",
};
constexpr std::string_view ITEMS_6[] = {
    "argument-key = \"Super+u\": the universal argument (Emacs C-u); chord-leader-u / [chords-u] retired",
    "[chords] Left/Right/Up/Down = move-<dir>:5 (Super+x then an arrow nudges the window)",
    "move-left/right/up/down:N key actions",
    "[titlebar] tab-unfocused = \"equal\" | \"active-half\" (unfocused bars: equal-width tabs)",
    "[titlebar] tab-dim = 0.55, tab-dim-focused = 1.0 (non-active tab brightness; >1 lightens)",
    "send:COMBO accepts punctuation key names (bracketleft, or just `[`)",
    "tab reorder is now Super+left-drag on a tab; a plain drag moves the window",
    "hidden-desktop windows are left out of _NET_CLIENT_LIST (rofi / taskbars)",
    "~/.config/halvane/defaults/ (always-current reference files) and --whats-new",
};
constexpr std::string_view ITEMS_7[] = {
    "[keys] Super+Shift+Right/Left = desktop-next / desktop-prev",
    "--version / --help",
};

}  // namespace

// Entries are compared by their parsed version, not by position, so every version string here must
// read cleanly through parse_version.
const WhatsNewEntry WHATS_NEW[8] = {
    {"0.5.3", ITEMS_0},
    {"0.5.2", ITEMS_1},
    {"0.5.0", ITEMS_2},
    {"0.4.0", ITEMS_3},
    {"0.3.1", ITEMS_4},
    {"0.3.0", ITEMS_5},
    {"0.2.0", ITEMS_6},
    {"0.1.2", ITEMS_7},
};

namespace {

// A decimal u32 with an optional leading "+"; anything else reads as 0.
uint32_t parse_piece(std::string_view s) {
    // "+7" reads as 7; a lone "+" is empty after the cut and reads as 0.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return 0;
    uint64_t v = 0;
    for (char c : s) {
        // Any sign, space or letter makes the whole piece 0, as with "x" in "1.x.2" or with "2a".
        if (c < '0' || c > '9') return 0;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // The check runs after every digit, so v never exceeds UINT32_MAX*10+9 and cannot overflow
        // uint64_t; "4294967296" reads as 0.
        if (v > UINT32_MAX) return 0;
    }
    return static_cast<uint32_t>(v);
}

}  // namespace

Version parse_version(std::string_view text) {
    // Only outer whitespace is dropped; whitespace inside a piece still makes that piece 0.
    text = utf8::trim(text);
    uint32_t parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        size_t dot = text.find('.');
        parts[i] = parse_piece(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return Version{parts[0], parts[1], parts[2]};
}

// A linear scan in table order, so a newest-first table gives a newest-first result; a previous
// version of 0.5.0 picks 0.5.3 and 0.5.2.
std::vector<WhatsNewEntry> newer_whats_new(std::span<const WhatsNewEntry> table, Version previous) {
    std::vector<WhatsNewEntry> out;
    for (const WhatsNewEntry& e : table)
        if (parse_version(e.version) > previous) out.push_back(e);
    return out;
}

std::optional<std::string> whats_new_notice() {
    const Profile& profile = cli::profile();
    // Looks up the state directory for the running profile and checks it against RUNNING_VERSION.
    return whats_new_notice(state_dir(profile), profile);
}

std::optional<std::string> whats_new_notice(const std::optional<fs::path>& dir,
                                            const Profile& profile, std::string_view running) {
    // Without a state directory nothing is read or recorded, and no notice is given.
    if (!dir) return std::nullopt;
    const fs::path file = *dir / "last-version";
    std::optional<std::string> recorded;
    // A file that cannot be read leaves recorded empty, the same as on a first start.
    if (auto text = read_text(file)) recorded = std::string(utf8::trim(*text));

    // The file is rewritten whenever the text differs, downgrades included, so an unchanged
    // version never touches it.
    if (recorded != running) {
        std::error_code ec;
        // A failure here is not reported on its own; only the write that follows is logged.
        fs::create_directories(*dir, ec);
        // Replaced, not truncated: a failed write keeps the old record, so
        // the notice comes again on the next start.
        if (auto r = replace_file(file, std::string(running) + "\n"); !r)
            log::warn(TARGET, "could not record version in {}: {}", display(file),
                      r.error().message);
    }
    // A first start, with no record yet, only records the version and shows nothing.
    if (!recorded) return std::nullopt;
    // An equal or newer record gives no notice, so a move from 0.5.3 down to 0.5.2 is recorded
    // above but stays silent.
    if (!(parse_version(*recorded) < parse_version(running))) return std::nullopt;

    auto newer = newer_whats_new(WHATS_NEW, parse_version(*recorded));
    // Logged before the empty check, so every upgrade leaves this line even when no banner
    // follows.
    log::info(TARGET, "upgraded from {} to {}", *recorded, running);
    // An upgrade with no table entry above the old version gives no banner, for example from 0.5.3
    // when running is 0.5.4 and the table's newest entry is 0.5.3.
    if (newer.empty()) return std::nullopt;
    // count totals items, not versions: from 0.5.0 it is 6 + 1 = 7, and the banner reads "7 config
    // changes since 0.5.0".
    size_t count = 0;
    for (const WhatsNewEntry& e : newer) {
        for (std::string_view item : e.items) log::info(TARGET, "new in {}: {}", e.version, item);
        count += e.items.size();
    }
    // The plural s is dropped only for a count of exactly one; the command and the defaults
    // directory both use profile.name.
    return fmt::format(
        "{} {}: {} config change{} since {} — run `{} --whats-new`; fresh reference files are in "
        "~/.config/{}/defaults/",
        profile.title, running, count, count == 1 ? "" : "s", *recorded, profile.name,
        profile.name);
}

}  // namespace halvane::config
