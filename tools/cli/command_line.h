#pragma once
// The `tamrivo` command line: one subcommand per task. File names are taken
// as UTF-8 on every system: Windows gives a program's narrow argv in the ANSI
// code page, which turns what it cannot spell into "?", so there the
// arguments are read in UTF-16 and converted.

namespace tamrivo::tool {

// Runs the command the arguments name; the exit code.
int runCommandLine(int argc, char** argv);

}  // namespace tamrivo::tool
