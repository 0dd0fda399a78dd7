/*
 * Entry point: ignores the file-size signal, then passes the arguments without the program name,
 * the standard streams and the input directories to the pad main.
 */
#include <iostream>

#include "common/file.h"
#include "sofara-pad/src/app.h"
#include "sofara-pad/src/discovery.h"

int main(int argc, char** argv) {
    halvane::ignore_file_size_signal();
    std::vector<std::string> args(argv + 1, argv + argc);
    halvane::pad::Io io{std::cout, std::cerr, std::string(halvane::pad::INPUT_CLASS_DIR),
                        std::string(halvane::pad::INPUT_DEV_DIR)};
    return halvane::pad::main(args, halvane::pad::Environment::from_process(), io);
}
