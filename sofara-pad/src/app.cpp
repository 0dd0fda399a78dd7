/*
 * Runs sofara-pad from its parsed options. Help, version, writing the config and listing pads all
 * finish without any X server. A --test combo is checked before connecting, so a bad combo fails
 * even without a display. After connecting, either the combo is injected once or the injector and
 * config pass to the bridge loop. Exit status is 0 on success, 1 when X or injection fails, and 2
 * for a usage error or a combo with no key.
 */
#include "sofara-pad/src/app.h"

#include <cstdlib>
#include <ostream>
#include <thread>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "common/debug.h"
#include "keys/keys.h"
#include "sofara-pad/src/bridge.h"
#include "sofara-pad/src/files.h"
#include "sofara-pad/src/options.h"

namespace halvane::pad {

namespace {

// Only an unset variable gives nullopt; one set to nothing gives an empty string.
std::optional<std::string> env_var(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

// Why the --test combination cannot be injected, found without the X server;
// empty when it can be.
std::string test_usage_error(const std::optional<std::string>& combo) {
    if (!combo) return "--test needs a key combo";
    // Either reading suffices, so Mouse1 passes even though it is no key combo.
    if (!parse_mouse_binding(*combo) && !keys::parse_combo(*combo, keys::MOD4))
        return fmt::format("--test: cannot read the key combo {} (for example Super+r, Mouse1)", debug::str(*combo));
    return {};
}

}  // namespace

Environment Environment::from_process() { return {env_var("XDG_CONFIG_HOME"), env_var("HOME")}; }

int run_test(const std::optional<std::string>& combo, bool verbose, std::ostream& err) {
    if (auto why = test_usage_error(combo); !why.empty()) {
        fmt::print(err, "sofara-pad: {}\n", why);
        return 2;
    }
    Config config;
    // The combo goes through the same binding path a configured button takes.
    config.buttons = {{"south", *combo}};
    // run_test connects its own Injector rather than taking one.
    auto injector = Injector::connect(config, verbose, err);
    if (!injector) {
        fmt::print(err, "sofara-pad: {}\n", injector.error().message);
        return 1;
    }
    // A key this keyboard map lacks leaves `south` unbound; reporting it as
    // injected would tell the user something happened when nothing did.
    if (!injector->binding(0)) {
        fmt::print(err, "sofara-pad: nothing injected: {} has no key on this keyboard map\n", debug::str(*combo));
        return 2;
    }
    auto result = injector->press(0);
    if (result) {
        // The release waits 12 ms and runs only if the press succeeded, so a failed press sends no
        // release.
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
        result = injector->release(0);
    }
    if (!result) {
        fmt::print(err, "sofara-pad: {}\n", result.error().message);
        return 1;
    }
    fmt::print(err, "sofara-pad: injected {}\n", *combo);
    return 0;
}

int main(const std::vector<std::string>& args, const Environment& env, const Io& io) {
    Options o = parse_options(args);
    if (o.help) {
        io.err << HELP_TEXT;
        return 0;
    }
    if (o.version) {
        io.out << version_line();
        return 0;
    }
    auto path = config_path(args, env.xdg_config_home, env.home);
    Config config = load_config(path, io.err);
    // Writing the config and listing pads both return before any X connection is made.
    if (o.write_config) return write_config(o.write_config_target, path, config, io.err);
    if (o.list) {
        list_pads(io.out, io.class_dir, io.dev_dir);
        return 0;
    }
    // A usage error is one whether or not an X server can be reached.
    if (o.test) {
        // Returns 2 even with no display, before the connection can fail with 1.
        if (auto why = test_usage_error(o.test_combo); !why.empty()) {
            fmt::print(io.err, "sofara-pad: {}\n", why);
            return 2;
        }
    }
    auto injector = Injector::connect(config, o.verbose, io.err);
    if (!injector) {
        fmt::print(io.err, "sofara-pad: cannot connect to X: {}\n", injector.error().message);
        return 1;
    }
    if (o.test) return run_test(o.test_combo, o.verbose, io.err);
    // The injector and config move into the state, which owns them for the rest of the run.
    BridgeState state(std::move(*injector), std::move(config), o.verbose, io.err, Clock::now());
    state.class_dir = io.class_dir;
    state.dev_dir = io.dev_dir;
    // run_bridge returns only after the X connection is lost, with status 1.
    return run_bridge(state);
}

}  // namespace halvane::pad
