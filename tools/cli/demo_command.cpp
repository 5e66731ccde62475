#include "tools/cli/demo_command.h"

#include "tools/cli/pack_command.h"
#include "tools/demo/demo_content.h"
#include "tools/player_file/built_in_stub.h"

namespace tamrivo::tool {

int runDemo(const DemoOptions& options, const Console& console) {
  if (const Check problem = outputProblem(options.out)) return refuse(console, *problem);
  std::optional<Bytes> stubFile;
  if (!options.stub.empty()) {
    if (sameFile(options.stub, options.out)) {
      return refuse(console, {"refusing to overwrite the input " + options.stub.string()});
    }
    Outcome<Bytes> read = readWholeFile(options.stub);
    if (!read) return refuse(console, read.problem());
    stubFile = std::move(*read);
  }
  const Bytes sound = demoSound();
  const Bytes tune = demoTune();
  PlayerContents contents{encodeGif(demoAnimation()), sound, tune,
                          stubFile ? std::span(*stubFile) : builtInStub(), std::nullopt};
  return packPlayer(std::move(contents), options.out, console);
}

}  // namespace tamrivo::tool
