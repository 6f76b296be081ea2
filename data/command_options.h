// Command-line options of the programs (invoice, invoice-seed), read by the
// C library's getopt_long, so that both take options the usual way:
// "--name value" or "--name=value", a long name shortened to any prefix
// that names one option ("--inv 50" for --invoices), short options where a
// program has them ("-h"), "--" before arguments that are not options.
// Each program turns the result into its own settings and messages.
//
// getopt_long keeps its state in globals: parse one command line at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace inv {

struct OptionDef {
  const char* name;     // the long name without "--"
  bool takes_value;     // required value
  char short_name = 0;  // a one-letter form ("-h"), 0 for none
};

struct CommandOption {
  size_t def;         // index into the definitions
  std::string value;  // "" for an option without a value
};

struct ParsedOptions {
  enum class Error { kNone, kUnknown, kAmbiguous, kMissingValue, kUnexpectedValue };
  std::vector<CommandOption> options;  // in the order given, up to the error
  // The arguments after the options: the first one that is not an option
  // ("-" alone is none) and all after it, or all after "--".
  std::vector<std::string> operands;
  Error error = Error::kNone;
  // kUnknown, kAmbiguous: the argument as typed ("--bogus", "-x", "--t");
  // kMissingValue, kUnexpectedValue: "--" and the option's full name.
  std::string offending;
};

// Reads the arguments after the program name. Stops at the first error.
ParsedOptions ParseOptions(const std::vector<std::string>& args,
                           const std::vector<OptionDef>& defs);

}  // namespace inv
