// The action executor: what each action does. Only quit, restart and spawn
// act so far.
#include "log.h"
#include "wm/spawn.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";
}

Result<void> Wm::execute_action(const Action& action) {
    log::debug(TARGET, "action: {}", action);
    switch (action.kind) {
    case Action::Kind::Quit:
        running = false;
        return {};
    case Action::Kind::Restart:
        running = false;
        restart = true;
        return {};
    case Action::Kind::Spawn:
        spawn(action.text);
        return {};
    default:
        return {};
    }
}

}  // namespace halvane::wm
