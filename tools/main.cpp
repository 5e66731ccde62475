// The `tamrivo` command line: one subcommand per task.
#include <CLI/CLI.hpp>

#include "tools/dump_command.h"

namespace {
constexpr int usageExitCode = 2;
}

int main(int argc, char** argv) {
  CLI::App app{"Makes Tamrivo animation players and shows what they hold."};
  app.require_subcommand(1);
  int exitCode = 0;
  tamrivo::tool::addDumpCommand(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help arrives here too, and is no usage error.
    return app.exit(error) == 0 ? 0 : usageExitCode;
  }
  return exitCode;
}
