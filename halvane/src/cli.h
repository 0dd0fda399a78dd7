#pragma once
namespace halvane::cli {
int run(int argc, char** argv);
}
