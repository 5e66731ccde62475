/*
 * Hands the arguments to runCommandLine and returns its result as the exit code.
 */
#include "tools/cli/command_line.h"

int main(int argc, char** argv) { return tamrivo::tool::runCommandLine(argc, argv); }
