#pragma once
// The whole run of halvane-menugen, from its arguments to its exit status.
#include <ostream>
#include <span>
#include <string>

namespace halvane::menugen {

// `args` excludes the program's own name. The document and the success line
// go to `out`; errors and verbose lines to `err`. Returns 0 or 1.
int main(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace halvane::menugen
