#pragma once
// File names on the command line as UTF-8, on every system: Windows gives a
// program's narrow argv in the ANSI code page, which turns what it cannot
// spell into "?", so there the arguments are read in UTF-16 and converted.
#include <filesystem>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
class Validator;
}  // namespace CLI

namespace tamrivo::tool {

// The program's arguments, argv[0] first, in UTF-8.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Makes a console show the tool's UTF-8 output as such; elsewhere the bytes
// go out as they are.
void useUtf8Console();

// A path named by UTF-8 text, whatever the system's narrow encoding. Back
// the other way, path::string() gives UTF-8 on Windows too (libstdc++
// converts from UTF-16), which is what messages print.
std::filesystem::path pathFromUtf8(const std::string& text);

// An option or positional argument that names a file, taken as UTF-8 text.
CLI::Option* addPathOption(CLI::App& app, const std::string& name, std::filesystem::path& into,
                           const std::string& description);

// CLI::ExistingFile for UTF-8 names.
const CLI::Validator& existingFile();

}  // namespace tamrivo::tool
