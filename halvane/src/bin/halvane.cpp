/*
 * Entry point that runs the command-line driver under the general profile.
 */
#include "cli.h"
int main(int argc, char** argv) { return halvane::cli::run(halvane::GENERAL_PROFILE, argc, argv); }
