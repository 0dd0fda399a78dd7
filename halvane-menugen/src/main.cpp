#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "common/file.h"
#include "run.h"

int main(int argc, char** argv) {
    // A closed pipe on standard output is an error to report, not a reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    halvane::ignore_file_size_signal();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return halvane::menugen::main(args, std::cout, std::cerr);
}
