// The `tamrivo` command line: one subcommand per task.
#include <CLI/CLI.hpp>
#include <iostream>

#include "tools/command_line.h"
#include "tools/console.h"
#include "tools/demo_command.h"
#include "tools/dump_command.h"
#include "tools/extract_command.h"
#include "tools/info_command.h"
#include "tools/pack_command.h"

// Registers five subcommands, turns the arguments into UTF-8 and lets CLI11 parse them. A parse
// that throws, as when no subcommand is given, ends in exitSuccess or exitUsage; otherwise the
// result is exitCode, which every add call received beforehand.
int main(int argc, char** argv) {
  using namespace tamrivo::tool;
  useUtf8Console();
  const Console console{std::cout, std::cerr};
  CLI::App app{"Makes Tamrivo animation players and shows what they hold."};
  app.require_subcommand(1);
  int exitCode = exitSuccess;
  addPackCommand(app, console, exitCode);
  addInfoCommand(app, console, exitCode);
  addExtractCommand(app, console, exitCode);
  addDumpCommand(app, console, exitCode);
  addDemoCommand(app, console, exitCode);
  std::vector<std::string> arguments = utf8Arguments(argc, argv);
  std::vector<char*> utf8Argv;
  // These pointers lead into the strings of arguments, so that vector must stay alive and
  // unchanged until the parse is over.
  for (std::string& argument : arguments) utf8Argv.push_back(argument.data());
  return runReportingFailures(console, [&] {
    try {
      app.parse(static_cast<int>(utf8Argv.size()), utf8Argv.data());
    } catch (const CLI::ParseError& error) {
      // --help arrives here too, and is no usage error.
      return app.exit(error) == 0 ? exitSuccess : exitUsage;
    }
    return exitCode;
  });
}
