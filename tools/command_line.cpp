/*
 * Carries text between the command line, the file system and the console as UTF-8. Arguments come
 * in through utf8Arguments, and path options pass through pathFromUtf8, which existingFile also
 * uses, so the name checked is the name later opened.
 */
#include "tools/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tamrivo::tool {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

std::string utf8Of(const wchar_t* text) {
  // The length -1 makes the size count the terminator, so success gives at least 1 and pop_back
  // has something to remove.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return "";
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminator
  return utf8;
}

}  // namespace

std::vector<std::string> utf8Arguments(int, char**) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> utf8;
  for (int i = 0; i < count; ++i) utf8.push_back(utf8Of(arguments[i]));
  LocalFree(arguments);
  return utf8;
}

// The console's code page outlives the tool, so the user's own comes back at
// the end.
void useUtf8Console() {
  // Static, so that the captureless exit handler can read it.
  static const UINT previous = GetConsoleOutputCP();
  if (previous == 0 || previous == CP_UTF8) return;  // 0: no console
  SetConsoleOutputCP(CP_UTF8);
  std::atexit([] { SetConsoleOutputCP(previous); });
}

#else

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void useUtf8Console() {}

#endif

fs::path pathFromUtf8(const std::string& text) {
  // The char8_t string marks the bytes as UTF-8; a plain std::string would be read in the narrow
  // encoding.
  return fs::path(std::u8string(text.begin(), text.end()));
}

CLI::Option* addPathOption(CLI::App& app, const std::string& name, fs::path& into,
                           const std::string& description) {
  // The callback keeps a reference, so `into` must outlive the parsing.
  return app.add_option_function<std::string>(
      name, [&into](const std::string& text) { into = pathFromUtf8(text); }, description);
}

const CLI::Validator& existingFile() {
  static const CLI::Validator validator(
      [](const std::string& text) -> std::string {
        std::error_code error;
        const fs::file_status status = fs::status(pathFromUtf8(text), error);
        if (!fs::exists(status)) return "File does not exist: " + text;
        if (fs::is_directory(status)) return "File is actually a directory: " + text;
        // An empty string is CLI11's sign that the value passed.
        return "";
      },
      "FILE");
  return validator;
}

}  // namespace tamrivo::tool
