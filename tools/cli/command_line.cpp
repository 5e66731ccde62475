/*
 * Turns the program's arguments into a call of one command and its result into an exit code. The
 * arguments are first brought into UTF-8, then the subcommand they name is set up on a CLI11 app,
 * with options that write into a settings object of its own. Parsing fills that object and then
 * runs the subcommand's callback, which calls the command and stores its exit code in a variable
 * that the entry function returns. The callbacks keep references to that variable and to the
 * console, so both must live until parsing has ended.
 */
#include "tools/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "build_info.h"
#include "platform/wide_text.h"
#include "tools/cli/console.h"
#include "tools/cli/demo_command.h"
#include "tools/cli/dump_command.h"
#include "tools/cli/extract_command.h"
#include "tools/cli/info_command.h"
#include "tools/cli/pack_command.h"
#include "tools/rewrite/colour.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tamrivo::tool {

namespace {

namespace fs = std::filesystem;

// utf8Arguments: the program's arguments, argv[0] first, in UTF-8.
// useUtf8Console: a console shows the tool's UTF-8 output as such; elsewhere
// the bytes go out as they are.
#ifdef _WIN32

std::vector<std::string> utf8Arguments(int, char**) {
  // The narrow argc and argv are ignored here; the command line is fetched again in UTF-16 and
  // split by Windows itself.
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> utf8;
  for (int i = 0; i < count; ++i) utf8.emplace_back(platform::narrowed(arguments[i]).c_str());
  // The array and its strings are one block, so a single call frees them, and only after every
  // argument has been copied.
  LocalFree(arguments);
  return utf8;
}

// The console's code page outlives the tool, so the user's own comes back at
// the end.
void useUtf8Console() {
  // Static so that the exit handler below can read it: atexit takes a plain function, and so a
  // lambda without captures.
  static const UINT previous = GetConsoleOutputCP();
  if (previous == 0 || previous == CP_UTF8) return;  // 0: no console
  SetConsoleOutputCP(CP_UTF8);
  // Registered only when the code page was changed, so otherwise nothing is set at exit.
  std::atexit([] { SetConsoleOutputCP(previous); });
}

#else

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void useUtf8Console() {}

#endif

// A path named by UTF-8 text, whatever the system's narrow encoding. Back
// the other way, path::string() gives UTF-8 on Windows too (libstdc++
// converts from UTF-16), which is what messages print.
fs::path pathFromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// An option or positional argument that names a file, taken as UTF-8 text.
CLI::Option* addPathOption(CLI::App& app, const std::string& name, fs::path& into,
                           const std::string& description) {
  // Only a reference to the path is kept, and it is written during parsing. The path must
  // therefore live as long as the app; the callers keep it in a shared object that the
  // subcommand's callback also holds.
  return app.add_option_function<std::string>(
      name, [&into](const std::string& text) { into = pathFromUtf8(text); }, description);
}

// CLI::ExistingFile for UTF-8 names.
const CLI::Validator& existingFile() {
  // CLI11 takes an empty string as a pass and any other as the message of a usage error. One
  // validator is made on first use and shared by all the path options.
  static const CLI::Validator validator(
      [](const std::string& text) -> std::string {
        std::error_code error;
        // The overload with an error code does not throw, so a path that cannot be looked up ends
        // as a message or is left to the command that opens it.
        const fs::file_status status = fs::status(pathFromUtf8(text), error);
        if (!fs::exists(status)) return "File does not exist: " + text;
        if (fs::is_directory(status)) return "File is actually a directory: " + text;
        return "";
      },
      "FILE");
  return validator;
}

// The size and rate of what pack makes: a clip's, or a GIF's, WebP's or
// APNG's when they are given.
void addFitOptions(CLI::App& command, ClipChoices& choices) {
  // parseSize's result is dereferenced without a test because CLI11 runs the check below before
  // this function: a text that is no size ends as a usage error and never gets here. The two must
  // stay together.
  command
      .add_option_function<std::string>(
          "--fit", [&choices](const std::string& text) { choices.fit = *parseSize(text); },
          "The pictures within WxH, aspect kept, never enlarged (a clip's by default within "
          "640x480; a GIF's, WebP's or APNG's only when given)")
      ->option_text("WxH")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return parseSize(text) ? std::string() : "a size is written WxH, such as 320x240";
          },
          "WxH"));
  command
      .add_option("--fps", choices.framesPerSecond,
                  "At most N frames a second, each the picture shown at its start (a clip's by "
                  "default its own, at most 25; a GIF's, WebP's or APNG's only when given)")
      ->option_text("N")
      ->check(CLI::Range(1, highestFramesPerSecond));
}

// --fit and --fps as a GIF, WebP or APNG takes them: only those given.
AnimationFit fittingOf(const CLI::App& command, const ClipChoices& choices) {
  // choices.fit holds a size even when --fit was not given, so only the option's count tells a
  // wish from the default. Without --fit the result has no size; with --fit 320x240 it has that
  // one. The counts are known only after parsing, so this is called from the callbacks.
  return {command.count("--fit") > 0 ? std::optional(choices.fit) : std::nullopt,
          choices.framesPerSecond};
}

// What pack makes of a clip: its size, rate, cut and sound.
void addClipOptions(CLI::App& pack, ClipChoices& choices) {
  addFitOptions(pack, choices);
  // A start of 0 is allowed and means the clip's beginning, while a length of 0 is refused below,
  // as nothing would be left of the clip.
  pack.add_option("--from", choices.from, "Start a clip T seconds in")
      ->option_text("T")
      ->check(CLI::NonNegativeNumber);
  pack.add_option("--length", choices.length, "Take T seconds of a clip (default: to its end)")
      ->option_text("T")
      ->check(CLI::PositiveNumber);
  // Called only when the flag is given; the number of times it was given does not matter.
  pack.add_flag_function(
      "--no-sound", [&choices](std::int64_t) { choices.sound = false; },
      "Leave a clip's sound out of the player");
}

void addPackCommand(CLI::App& app, const char* name, const Console& console, int& exitCode) {
  // Shared because this function returns before anything is parsed: the callback's copy keeps the
  // settings alive for the options, most of which refer to them without owning them.
  auto options = std::make_shared<PackSettings>();
  CLI::App* pack = app.add_subcommand(
      name, "Make a player: the stub followed by the GIF and, if given, the WAV and MIDI");
  addPathOption(*pack, "GIF", options->animation,
                "The animation: a GIF, rewritten where the player would show it otherwise than "
                "a browser, or an animated WebP or APNG (or a still WebP or PNG), made into the "
                "player's GIF as a browser shows it, or a clip (MP4, MOV, WebM, AVI) with its "
                "sound, decoded by the system's own decoders (ffmpeg on Linux, Media Foundation on "
                "Windows)")
      ->required()
      ->check(existingFile());
  addPathOption(*pack, "--wav", options->wave,
                "A WAV sound, played whenever the animation starts over (in place of a clip's)")
      ->check(existingFile());
  addPathOption(*pack, "--midi", options->midi, "A MIDI tune, played in a loop")
      ->check(existingFile());
  // No check for an existing file here, since this one is to be written. Left out, the path stays
  // as PackSettings has it.
  addPathOption(*pack, "-o,--output", options->out,
                "The player to write (default: GIF's name with .exe)");
  addPathOption(*pack, "--stub", options->stub,
                "Another player stub, such as the x86_64 build (default: the built-in 32-bit one)")
      ->check(existingFile());
  pack->add_option(
          "--min-delay", options->minDelay,
          "Raise every frame delay below CS hundredths of a second to CS (browsers use 10)")
      ->option_text("CS")
      ->check(CLI::Range(1, 65535));
  // The dereference relies on the validator below, as with --fit: text that parseColour does not
  // take is turned away first.
  pack->add_option_function<std::string>(
          "--background",
          [options](const std::string& text) { options->background = *parseColour(text); },
          "The colour behind what a browser leaves transparent (default #ffffff, white)")
      ->option_text("COLOR")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return parseColour(text) ? std::string() : "a colour is written #rrggbb";
          },
          "#rrggbb"));
  pack->add_flag("--dither", options->dither,
                 "Error diffusion when the GIF has more than 256 colours and they are reduced");
  pack->add_flag("--keep-gif", options->keepGif,
                 "Pack the GIF as it is, even where the player shows it otherwise than a browser");
  addClipOptions(*pack, options->clip);
  // Runs once pack's options have been parsed, which fittingOf needs. CLI11's callbacks return
  // nothing, so the exit code goes out through the reference.
  pack->callback([pack, options, &console, &exitCode] {
    options->fitted = fittingOf(*pack, options->clip);
    exitCode = runPack(*options, console);
  });
}

void addInfoCommand(CLI::App& app, const char* name, const Console& console, int& exitCode) {
  auto file = std::make_shared<fs::path>();
  auto choices = std::make_shared<ClipChoices>();
  CLI::App* info = app.add_subcommand(
      name,
      "Show the records a player holds and what it makes of its GIF (or of a bare GIF, WebP or "
      "PNG)");
  addPathOption(*info, "FILE", *file, "A player, a GIF, WebP or PNG animation, or a clip")
      ->required()
      ->check(existingFile());
  // Only the size and rate, without the cut and sound options that pack adds.
  addFitOptions(*info, *choices);
  // Both forms are handed on: choices with its defaults, and the fitting that holds only what was
  // given.
  info->callback([info, file, choices, &console, &exitCode] {
    exitCode = runInfo(*file, console, *choices, fittingOf(*info, *choices));
  });
}

void addExtractCommand(CLI::App& app, const char* name, const Console& console, int& exitCode) {
  auto file = std::make_shared<fs::path>();
  auto directory = std::make_shared<fs::path>();
  auto force = std::make_shared<bool>(false);
  CLI::App* extract = app.add_subcommand(
      name,
      "Write the payloads a player's lookup finds to DIR/animation.gif, DIR/sound.wav "
      "and DIR/tune.mid");
  addPathOption(*extract, "FILE", *file, "A player")->required()->check(existingFile());
  // Not checked for existence, because a missing folder is made and is no usage error.
  addPathOption(*extract, "DIR", *directory, "The folder to write to (made when missing)")
      ->required();
  extract->add_flag("--force", *force,
                    "Overwrite files already there, and remove those of payloads that are absent");
  extract->callback([file, directory, force, &console, &exitCode] {
    exitCode = runExtract(*file, *directory, console, *force);
  });
}

void addDumpCommand(CLI::App& app, const char* name, const Console& console, int& exitCode) {
  auto options = std::make_shared<DumpOptions>();
  CLI::App* dump = app.add_subcommand(
      name, "Show the screen, colours and frames of a GIF or of a player's GIF record");
  addPathOption(*dump, "FILE", options->file, "A GIF, or a player file with a GIF record")
      ->required()
      ->check(existingFile());
  addPathOption(*dump, "--frames", options->framesDir,
                "Also write every frame that has pixels as DIR/frame-NNNN.pgm")
      ->type_name("DIR");
  dump->callback([options, &console, &exitCode] { exitCode = runDump(*options, console); });
}

void addDemoCommand(CLI::App& app, const char* name, const Console& console, int& exitCode) {
  auto options = std::make_shared<DemoOptions>();
  CLI::App* demo = app.add_subcommand(
      name, "Write a player of the built-in demo: a bouncing ball, its sound and a tune");
  // default_str only gives the help its text. The value itself is the one DemoOptions starts with,
  // which stays when the option is not given.
  addPathOption(*demo, "-o,--output", options->out, "The player to write")
      ->default_str(options->out.string());
  addPathOption(*demo, "--stub", options->stub,
                "Another player stub, such as the x86_64 build (default: the built-in 32-bit one)")
      ->check(existingFile());
  demo->callback([options, &console, &exitCode] { exitCode = runDemo(*options, console); });
}

// Ties a subcommand's name to the function that sets it up. All of these functions share one
// signature so that they fit in one table.
struct Command {
  const char* name;
  void (*add)(CLI::App& app, const char* name, const Console& console, int& exitCode);
};

// A new command needs an entry here to be found at all. The order is also the order in which the
// commands are added when all are set up.
constexpr Command commands[] = {
    {"pack", addPackCommand}, {"info", addInfoCommand}, {"extract", addExtractCommand},
    {"dump", addDumpCommand}, {"demo", addDemoCommand},
};

// Setting up every command takes longer than a `dump` of a small GIF, so only
// the command named first is set up; without one, all are, for the help and
// the usage errors.
void addCommands(CLI::App& app, const std::vector<std::string>& arguments, const Console& console,
                 int& exitCode) {
  // Element 0 is the program itself, so the command is looked for at 1, and the size test covers a
  // call without arguments. `tamrivo dump a.gif` sets up dump alone; `tamrivo --version` or a
  // misspelt name matches nothing and falls through to the full set.
  for (const Command& command : commands) {
    if (arguments.size() > 1 && arguments[1] == command.name) {
      command.add(app, command.name, console, exitCode);
      return;
    }
  }
  for (const Command& command : commands) command.add(app, command.name, console, exitCode);
}

// The release, its commit and the libraries built in with their Debian
// versions, as the release's THIRD-PARTY.txt lists them.
constexpr char versionText[] =
    "tamrivo " TAMRIVO_VERSION "\ncommit " TAMRIVO_COMMIT
    "\nBuilt in, with the player it carries:\n" TAMRIVO_COMMAND_LINE_LIBRARIES
        TAMRIVO_COMMON_LIBRARIES
    "Licences: Tamrivo's own (MIT) in LICENSE.txt, those of the libraries in licences/, listed "
    "in THIRD-PARTY.txt, all beside this program in its release.";

}  // namespace

int runCommandLine(int argc, char** argv) {
  // Comes before anything is printed, as the help and the usage errors may hold UTF-8 too.
  useUtf8Console();
  const Console console{std::cout, std::cerr};
  CLI::App app{"Makes Tamrivo animation players and shows what they hold."};
  // Exactly one subcommand: none at all is a usage error.
  app.require_subcommand(1);
  app.set_version_flag("--version", versionText);
  int exitCode = exitSuccess;
  std::vector<std::string> arguments = utf8Arguments(argc, argv);
  addCommands(app, arguments, console, exitCode);
  // CLI11 is given pointers into the strings of `arguments`, so that vector must neither change
  // nor go away until parsing is done. The loop takes each string by reference, since pointers
  // into copies would dangle.
  std::vector<char*> utf8Argv;
  for (std::string& argument : arguments) utf8Argv.push_back(argument.data());
  // The commands run inside parse(), so whatever they throw passes through here as well. Parse
  // errors are caught within, because they have their own exit code; the rest is left to
  // runReportingFailures.
  return runReportingFailures(console, [&] {
    // app.exit prints the help, the version or the error and returns CLI11's own code. 0 stays a
    // success, and every other value becomes exitUsage, so callers see only the tool's own codes.
    try {
      app.parse(static_cast<int>(utf8Argv.size()), utf8Argv.data());
    } catch (const CLI::ParseError& error) {
      // --help arrives here too, and is no usage error.
      return app.exit(error) == 0 ? exitSuccess : exitUsage;
    }
    // Set by the command's callback during parse(), so it must be read after it.
    return exitCode;
  });
}

}  // namespace tamrivo::tool
