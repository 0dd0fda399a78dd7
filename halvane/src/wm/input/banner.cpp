// The banner and the size readout. The banner text is logged, not yet drawn.
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::create_banner_window() { return {}; }
Result<void> Wm::create_size_readout() { return {}; }

Result<void> Wm::show_banner(std::string_view text) {
    banner_text = std::string(text);
    log::info("halvane::wm", "banner: {}", text);
    return {};
}

Result<bool> Wm::hide_banner() {
    bool shown = banner_text.has_value();
    banner_text.reset();
    return shown;
}

Result<void> Wm::draw_banner() { return {}; }
Result<void> Wm::draw_size_readout() { return {}; }

}  // namespace halvane::wm
