#include "tools/cli/demo_command.h"

#include "tools/cli/pack_command.h"
#include "tools/demo/demo_content.h"
#include "tools/player_file/built_in_stub.h"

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
  PlayerContents contents{encodeGif(demoAnimation()), sound, tune,
                          stubFile ? std::span(*stubFile) : builtInStub()};
  return packPlayer(std::move(contents), options.out, console);
}

}  // namespace tamrivo::tool
