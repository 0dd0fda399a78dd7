// Slit keyboard focus: the keyboard lent to one dock application, stepped
// along its slit with Tab and given back with Escape (where it goes is
// slits::focus_step in model/slits.h).
#include <algorithm>
#include <utility>
#include <vector>

#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::slits";
constexpr x::Keysym XK_TAB = 0xff09, XK_ISO_LEFT_TAB = 0xfe20, XK_ESCAPE = 0xff1b;
}  // namespace

Result<void> Wm::focus_slit(const SlitTarget& target) {
    std::optional<slits::FocusedDockapp> current;
    if (slit_focus.on) current = slits::FocusedDockapp{slit_focus.slit, slit_focus.dockapp};
    slits::FocusStep step = slits::focus_step(slits, current, target);
    if (std::holds_alternative<slits::FocusNowhere>(step)) return {};
    if (std::holds_alternative<slits::FocusEnd>(step)) return end_slit_focus(true);
    auto at = std::get<slits::FocusAt>(step);
    Window dock = slits[at.slit].dockapps[at.position].window;

    std::optional<Window> saved = slit_focus.saved_focus;
    if (!slit_focus.on) {
        saved = focused;
        if (auto r = focus_none(); !r) return r;
        if (auto r = grab_slit_focus_keys(true); !r) return r;
    }
    // The dropped focus reaches the server first, not after the dock's.
    if (auto r = settle_focus(); !r) return r;
    if (auto r = send_input_focus(dock); !r) return r;
    if (auto r = conn->flush(); !r) return r;
    slit_focus = SlitFocus{true, saved, at.slit, dock};
    log::debug(TARGET, "slit focus: slit {} dockapp 0x{:x}", at.slit, dock);
    return {};
}

Result<void> Wm::end_slit_focus(bool refocus) {
    if (!slit_focus.on) return {};
    SlitFocus was = slit_focus;
    slit_focus = SlitFocus{};
    if (auto r = grab_slit_focus_keys(false); !r) return r;
    log::debug(TARGET, "slit focus ended (refocus={})", refocus);
    if (!refocus) return {};
    std::optional<Window> back;
    auto can_return = [&](std::optional<Window> w) {
        return w && clients.contains(*w) && may_take_focus(w, FocusCause::Activation);
    };
    if (can_return(was.saved_focus)) back = was.saved_focus;
    else if (can_return(prev_focus)) back = prev_focus;
    // Activation, not a bare focus: the window lock, the desktop and the tab
    // of the window coming back all have their say.
    if (back) return activate_window(*back);
    return focus_fallback();
}

Result<void> Wm::grab_slit_focus_keys(bool grab) {
    const std::vector<uint16_t> LOCKS = input::lock_combinations(keymap.lock_mods());
    // (key code, modifiers) in grabbing order, each once: Shift+Tab may be
    // where ISO_Left_Tab is.
    std::vector<std::pair<uint8_t, uint16_t>> keys;
    auto take = [&](uint8_t code, uint16_t mods) {
        for (uint16_t m : LOCKS)
            if (std::ranges::find(keys, std::pair{code, uint16_t(m | mods)}) == keys.end())
                keys.emplace_back(code, uint16_t(m | mods));
    };
    for (x::Keysym sym : {XK_ESCAPE, XK_TAB, XK_ISO_LEFT_TAB}) {
        for (const halvane::keys::Place& p : keymap.places_of(sym)) {
            take(p.keycode, p.mods);
            // Shift+Tab steps back, so Tab is taken with Shift as well.
            if (sym == XK_TAB) take(p.keycode, uint16_t(p.mods | x::modmask::SHIFT));
        }
    }
    for (auto [code, mods] : keys) {
        auto r = grab ? conn->grab_key(false, root, mods, code, x::GrabMode::Async, x::GrabMode::Async)
                      : conn->ungrab_key(code, root, mods);
        if (!r) return r;
    }
    return {};
}

}  // namespace halvane::wm
