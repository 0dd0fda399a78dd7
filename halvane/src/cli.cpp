#include "cli.h"
namespace halvane::cli {
int run(int, char**) { return 0; }
}
