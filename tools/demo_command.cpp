/*
 * Packs the built-in animation, sound and tune into a player file. The output path and an optional
 * replacement stub are checked first, so a refusal comes before any content is made; packPlayer
 * then does the writing and supplies the exit code.
 */
#include "tools/demo_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "tools/built_in_stub.h"
#include "tools/command_line.h"
#include "tools/demo_content.h"
#include "tools/pack_command.h"

namespace tamrivo::tool {

int runDemo(const DemoOptions& options, const Console& console) {
  std::string problem = outputProblem(options.out);
  if (!problem.empty()) {
    console.error(problem);
    return exitRefused;
  }
  std::optional<Bytes> stubFile;
  if (!options.stub.empty()) {
    if (sameFile(options.stub, options.out)) {
      console.error("refusing to overwrite the input " + options.stub.string());
      return exitRefused;
    }
    stubFile = readWholeFile(options.stub, problem);
    if (!stubFile) {
      console.error(problem);
      return exitRefused;
    }
  }
  const Bytes sound = demoSound();
  const Bytes tune = demoTune();
  // A replacement stub is passed as a view into stubFile, which must therefore live until
  // packPlayer returns.
  PlayerContents contents{encodeGif(demoAnimation()), sound, tune,
                          stubFile ? std::span(*stubFile) : builtInStub(), std::nullopt};
  return packPlayer(std::move(contents), options.out, console);
}

void addDemoCommand(CLI::App& tool, const Console& console, int& exitCode) {
  // Shared with the callback, which runs during parsing, after this function has returned; console
  // and exitCode are held by reference and must last until then.
  auto options = std::make_shared<DemoOptions>();
  CLI::App* demo = tool.add_subcommand(
      "demo", "Write a player of the built-in demo: a bouncing ball, its sound and a tune");
  addPathOption(*demo, "-o,--output", options->out, "The player to write")
      ->default_str(options->out.string());
  addPathOption(*demo, "--stub", options->stub,
                "Another player stub, such as the x86_64 build (default: the built-in 32-bit one)")
      ->check(existingFile());
  demo->callback([options, &console, &exitCode] { exitCode = runDemo(*options, console); });
}

}  // namespace tamrivo::tool
