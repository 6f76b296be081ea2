#include "data/command_options.h"

#include <getopt.h>

#include <string_view>

namespace inv {

namespace {

// getopt_long's return value for the long form of definition i.
constexpr int kLongBase = 1000;

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args,
                           const std::vector<OptionDef>& defs) {
  ParsedOptions out;
  // getopt_long may reorder argv's pointers (not with "+"), never the text.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back("program");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  // "+": stop at the first argument that is not an option; ":": report a
  // missing value apart from an unknown option.
  std::string shorts = "+:";
  std::vector<option> longs;
  for (size_t i = 0; i < defs.size(); ++i) {
    const OptionDef& s = defs[i];
    longs.push_back(
        {s.name, s.takes_value ? required_argument : no_argument, nullptr, kLongBase + int(i)});
    if (s.short_name != 0) {
      shorts += s.short_name;
      if (s.takes_value) shorts += ':';
    }
  }
  longs.push_back({nullptr, 0, nullptr, 0});
  auto def_of_short = [&](int c) -> int {
    for (size_t i = 0; i < defs.size(); ++i)
      if (defs[i].short_name == c) return static_cast<int>(i);
    return -1;
  };
  auto long_name = [&](size_t i) { return std::string("--") + defs[i].name; };

  opterr = 0;  // no messages of its own: the programs word them
  optind = 0;  // 0, not 1: glibc then starts afresh, forgetting any earlier line
  for (;;) {
    int index = -1;
    const int c = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), &index);
    if (c == -1) break;
    if (c == '?' || c == ':') {
      const std::string arg = optind - 1 < argc && optind >= 1 ? storage[optind - 1] : "";
      if (optopt >= kLongBase) {
        out.error =
            c == ':' ? ParsedOptions::Error::kMissingValue : ParsedOptions::Error::kUnexpectedValue;
        out.offending = long_name(static_cast<size_t>(optopt - kLongBase));
      } else if (optopt != 0) {
        const int def = def_of_short(optopt);
        if (c == ':' && def >= 0) {
          out.error = ParsedOptions::Error::kMissingValue;
          out.offending = long_name(static_cast<size_t>(def));
        } else {
          out.error = ParsedOptions::Error::kUnknown;
          out.offending = std::string("-") + static_cast<char>(optopt);
        }
      } else {
        // An unknown long option, or a prefix of several.
        std::string_view name(arg);
        name.remove_prefix(std::min<size_t>(2, name.size()));
        name = name.substr(0, name.find('='));
        int matches = 0;
        for (const OptionDef& s : defs)
          if (std::string_view(s.name).substr(0, name.size()) == name) ++matches;
        out.error = matches > 1 ? ParsedOptions::Error::kAmbiguous : ParsedOptions::Error::kUnknown;
        out.offending = arg.substr(0, arg.find('='));
      }
      return out;
    }
    int def = c >= kLongBase ? c - kLongBase : def_of_short(c);
    if (def < 0) {  // cannot happen: every value returned is one of ours
      out.error = ParsedOptions::Error::kUnknown;
      out.offending = std::string("-") + static_cast<char>(c);
      return out;
    }
    out.options.push_back(
        {static_cast<size_t>(def), defs[def].takes_value && optarg ? optarg : ""});
  }
  for (int i = optind; i < argc; ++i) out.operands.push_back(storage[i]);
  return out;
}

}  // namespace inv
