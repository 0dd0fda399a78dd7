#pragma once
// The program's entry: options, configuration, the one-shot actions and the run.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace halvane::pad {

struct Environment {
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> home;
    static Environment from_process();
};

// Where output goes and where pads are looked for; tests point these elsewhere.
struct Io {
    std::ostream& out;
    std::ostream& err;
    std::string class_dir;
    std::string dev_dir;
};

// The exit status; running the bridge does not return.
int main(const std::vector<std::string>& args, const Environment& env, const Io& io);

// --test: injects `combo` (none when --test was last) as the only binding of `south`.
int run_test(const std::optional<std::string>& combo, bool verbose, std::ostream& err);

}  // namespace halvane::pad
