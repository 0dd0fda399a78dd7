#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "common/file.h"

int main(int argc, char** argv) {
    halvane::ignore_file_size_signal();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto env = [](std::string_view name) -> std::optional<std::string> {
        const char* v = std::getenv(std::string(name).c_str());
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const int status = halvane::import::main(args, env, std::cout, std::cerr);
    std::cout.flush();
    return std::cout.fail() && status == 0 ? 1 : status;
}
