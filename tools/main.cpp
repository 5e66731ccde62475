// tamrivo: makes self-contained animation players and looks inside them.
#include <CLI/CLI.hpp>
#include <iostream>

#include "tools/console.h"
#include "tools/demo_command.h"
#include "tools/extract_command.h"
#include "tools/info_command.h"
#include "tools/pack_command.h"

int main(int argc, char** argv) {
  using namespace tamrivo::tool;
  const Console console{std::cout, std::cerr};
  CLI::App tool{"Makes self-contained animation players for Windows and looks inside them.",
                "tamrivo"};
  tool.require_subcommand(1);
  int exitCode = exitSuccess;
  addPackCommand(tool, console, exitCode);
  addInfoCommand(tool, console, exitCode);
  addExtractCommand(tool, console, exitCode);
  addDemoCommand(tool, console, exitCode);
  try {
    tool.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return tool.exit(error) == 0 ? exitSuccess : exitUsage;
  }
  return exitCode;
}
