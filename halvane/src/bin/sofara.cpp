/*
 * Entry point that runs the same driver under the television profile.
 */
#include "cli.h"
int main(int argc, char** argv) { return halvane::cli::run(halvane::TELEVISION_PROFILE, argc, argv); }
