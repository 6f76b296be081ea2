// The help file behind F1. It is plain UTF-8 text with one topic per help
// id: a line "[ID]" starts the topic ID (letter case ignored) and the lines
// up to the next such line are its text. Lines before the first topic are
// comments. Console::help() finds the file, reads the topic and shows it in
// a scrollable window; the parts are here for the tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace inv::ui {

// The environment variable that names the help file, overriding the rest.
constexpr const char* kHelpFileVariable = "INVOICE_HELP";
// The topic shown when neither the field nor the window has a help id: the
// editing keys.
constexpr const char* kKeysTopic = "KEYS";

// Where the help file `name` is read from: the file named by INVOICE_HELP
// when that is set; else `name` itself when it is an absolute path; else
// `name` beside the program when it is there; else `name` in the working
// directory.
std::filesystem::path FindHelpFile(const std::filesystem::path& name);

struct HelpTopic {
  bool file_read = false;          // the file could be opened
  bool found = false;              // the topic is in it
  std::vector<std::string> lines;  // PC characters, trailing blank lines removed
};

// Reads topic `id` from `file`.
HelpTopic ReadHelpTopic(const std::filesystem::path& file, std::string_view id);

// Breaks lines longer than `width` at blanks (or hard where a word is
// longer), keeping the left indentation of the broken line.
std::vector<std::string> WrapLines(const std::vector<std::string>& lines, int width);

}  // namespace inv::ui
