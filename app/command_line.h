// The command line of the `invoice` program: its options, their checks and
// the --help text. Read by main() in app/invoice_main.cpp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/fields.h"

namespace inv {

constexpr const char* kDefaultBackupProgram = "revezaru";

struct ProgramOptions {
  std::filesystem::path data_dir;        // absolute; the working directory by default
  std::string database;                  // libpq connection URI; "" for invoice.db in data_dir
  std::string copy_to;                   // --copy-to: the URI (or directory) to copy the data to
  std::optional<std::string> keys_file;  // "-" is standard input
  bool attributes = false;
  std::optional<Date> today;
  std::optional<int> now;  // minutes since midnight
  bool check = false;
  bool help = false;
  bool version = false;
  std::string backup_program = kDefaultBackupProgram;
};

struct ParsedCommandLine {
  ProgramOptions options;
  std::string error;  // empty when the command line is sound
};

// Reads the arguments after the program name. `backup_env` is the value of
// INVOICE_BACKUP_PROGRAM (nullptr when unset); --backup-program overrides it.
// `database_env` is the value of INVOICE_DATABASE; --database overrides it.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args,
                                   const char* backup_env = nullptr,
                                   const char* database_env = nullptr);

// "hh:mm" (24-hour clock) as minutes since midnight; nullopt when it is not
// a time of day.
std::optional<int> ParseClock(const std::string& text);

// What --help prints: every option, the key-script syntax and the keys that
// stand in for Ctrl-Enter and the other keys some terminals cannot send.
std::string HelpText();

}  // namespace inv
