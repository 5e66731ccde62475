/*
 * Builds the demo's contents in memory, then has packOnConsole run the job that packs them with
 * the chosen output and stub.
 */
#include "tools/cli/demo_command.h"

#include "tools/cli/pack_command.h"
#include "tools/demo/demo_content.h"

namespace tamrivo::tool {

int runDemo(const DemoOptions& options, const Console& console) {
  const PlayerContents contents{encodeGif(demoAnimation()), demoSound(), demoTune()};
  return packOnConsole(console, [&](const PackHooks& hooks) {
    return packContents(contents, options.out, options.stub, hooks);
  });
}

}  // namespace tamrivo::tool
