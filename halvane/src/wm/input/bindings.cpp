// Key bindings from the configuration and their grabs on the root.
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";

}  // namespace

Result<void> Wm::grab_keys() {
    auto grab = [&](const KeyCombo& k, x::GrabMode keyboard) -> Result<void> {
        // Caps Lock and Num Lock must not matter.
        for (uint16_t extra : {uint16_t(0), x::modmask::LOCK, x::modmask::MOD2, uint16_t(x::modmask::LOCK | x::modmask::MOD2)}) {
            if (auto r = conn->grab_key(false, root, static_cast<uint16_t>(k.mods | extra), k.keycode,
                                        x::GrabMode::Async, keyboard);
                !r)
                return r;
        }
        return {};
    };
    for (const auto& [combo, action] : keys)
        if (auto r = grab(combo, x::GrabMode::Async); !r) return r;
    for (const auto& k : {chord_leader, argument_key})
        if (k)
            if (auto r = grab(*k, x::GrabMode::Sync); !r) return r;
    return {};
}

Result<void> Wm::grab_window_buttons(Window) { return {}; }

}  // namespace halvane::wm
