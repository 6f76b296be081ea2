// Options of the `invoice` program.
#include "app/command_line.h"

#include <cctype>
#include <string_view>

#include "data/command_options.h"
#include "data/pg_storage.h"

namespace inv {

// Turns the program's arguments and two environment values into one checked ProgramOptions, or
// into the first error message met. The environment values go in first and the options overwrite
// them; then parse errors, stray operands and settings that do not fit together are refused, and
// last the data directory is made absolute. ParseClock serves --now: it takes one or two hour
// digits, a colon and two minute digits. Bad input comes back as a message or a nullopt, so a
// caller looks at the error before it uses the options.
std::optional<int> ParseClock(const std::string& text) {
  // The first colon must sit at index 1 or 2 with exactly two characters after it: "9:05" has its
  // colon at 1 and size 4 = 1 + 3, while "9:5" has size 3 and is refused.
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
    return std::nullopt;
  // Once this loop has passed, both sides of the colon hold digits alone, so neither std::stoi
  // below can throw; a second colon is refused here too. The cast is needed because std::isdigit
  // is undefined for negative char values.
  for (size_t k = 0; k < text.size(); ++k)
    if (k != colon && !std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
  int hour = std::stoi(text.substr(0, colon));
  int minute = std::stoi(text.substr(colon + 1));
  if (hour > 23 || minute > 59) return std::nullopt;
  return hour * 60 + minute;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, const char* backup_env,
                                   const char* database_env) {
  ParsedCommandLine out;
  ProgramOptions& o = out.options;
  // An empty variable counts as unset and leaves the default standing.
  if (backup_env != nullptr && *backup_env != '\0') o.backup_program = backup_env;
  if (database_env != nullptr && *database_env != '\0') o.database = database_env;
  // Stays unset without --data, which is how the end of the function knows to take the working
  // directory.
  std::optional<std::string> data;
  // Returns a copy of `out` with the options set so far, so after an error they may be half
  // filled. The message must not be empty, since an empty error means success.
  auto fail = [&out](std::string message) {
    out.error = std::move(message);
    return out;
  };

  // These values are indexes into `defs`: kData is 4 and defs[4] is "data". The switch on opt.def
  // and the needs(i) call below rely on both lists keeping the same order, so a new option goes at
  // the same place in each.
  enum {
    kHelp,
    kVersion,
    kAttributes,
    kCheck,
    kData,
    kKeys,
    kToday,
    kNow,
    kBackup,
    kDatabase,
    kCopyTo
  };
  const std::vector<OptionDef> defs = {
      {"help", false, 'h'},     {"version", false}, {"attributes", false}, {"check", false},
      {"data", true},           {"keys", true},     {"today", true},       {"now", true},
      {"backup-program", true}, {"database", true}, {"copy-to", true},
  };
  // What an option needs when its value is missing or empty.
  auto needs = [](size_t def) -> std::string {
    switch (def) {
      case kData:
        return "--data needs a directory";
      case kKeys:
        return "--keys needs a file (- for standard input)";
      case kToday:
        return "--today needs a date (mm/dd/yy)";
      case kNow:
        return "--now needs a time of day (hh:mm)";
      case kBackup:
        return "--backup-program needs a program name or path";
      case kDatabase:
        return "--database needs a connection URI (postgresql://...)";
      case kCopyTo:
        return "--copy-to needs a connection URI (postgresql://...) or a directory";
      // A new option that takes a value needs its own case above; otherwise fail() would get an
      // empty message and the command line would pass as sound.
      default:
        return "";
    }
  };
  ParsedOptions parsed = ParseOptions(args, defs);
  // Values are checked before parsed.error is looked at, so a bad value among the returned options
  // is reported ahead of a parse error. When an option occurs twice, the later entry overwrites
  // the earlier.
  for (const CommandOption& opt : parsed.options) {
    const std::string& v = opt.value;
    switch (opt.def) {
      case kHelp:
        // No early return: the rest of the command line must still be sound, so --help with a
        // stray argument gives an error.
        o.help = true;
        break;
      case kVersion:
        o.version = true;
        break;
      case kAttributes:
        o.attributes = true;
        break;
      case kCheck:
        o.check = true;
        break;
      case kData:
        if (v.empty()) return fail(needs(kData));
        data = v;
        break;
      case kKeys:
        if (v.empty()) return fail(needs(kKeys));
        o.keys_file = v;
        break;
      case kToday: {
        std::optional<Date> d = ParseDate(v);
        // A date that parses but is empty is refused as well, so o.today is either unset or a real
        // date.
        if (!d || d->empty()) return fail("--today: \"" + v + "\" is not a date (mm/dd/yy)");
        o.today = *d;
        break;
      }
      case kNow:
        o.now = ParseClock(v);
        // Tests whether there is a value, not what it is: 00:00 gives 0 and is accepted.
        if (!o.now)
          return fail("--now: \"" + v + "\" is not a time of day (hh:mm, 00:00 to 23:59)");
        break;
      case kBackup:
        if (v.empty()) return fail(needs(kBackup));
        o.backup_program = v;
        break;
      case kDatabase:
        if (v.empty()) return fail(needs(kDatabase));
        o.database = v;
        break;
      case kCopyTo:
        if (v.empty()) return fail(needs(kCopyTo));
        o.copy_to = v;
        break;
    }
  }
  switch (parsed.error) {
    case ParsedOptions::Error::kNone:
      break;
    case ParsedOptions::Error::kUnknown:
      return fail("unknown option " + parsed.offending);
    case ParsedOptions::Error::kAmbiguous:
      return fail("ambiguous option " + parsed.offending);
    case ParsedOptions::Error::kMissingValue:
      // Finds the option's index by its full long name to reuse the text that an empty value gets,
      // so "--data" and "--data=" read alike. A name not found in `defs` gets the general message
      // after the loop.
      for (size_t i = 0; i < defs.size(); ++i)
        if (parsed.offending == std::string("--") + defs[i].name) return fail(needs(i));
      return fail(parsed.offending + " needs a value");
    case ParsedOptions::Error::kUnexpectedValue:
      return fail(parsed.offending + " takes no value");
  }
  if (!parsed.operands.empty()) return fail("unexpected argument \"" + parsed.operands[0] + "\"");
  if (o.attributes && !o.keys_file) return fail("--attributes works only with --keys");
  // The text never repeats the URI, which may hold a password.
  if (!o.database.empty()) {
    std::string problem = ConnectionUriProblem(o.database);
    if (!problem.empty()) return fail("--database (or INVOICE_DATABASE): " + problem);
  }
  // A target that is not a connection URI is taken as a directory and passes unchecked here.
  if (IsConnectionUri(o.copy_to)) {
    std::string problem = ConnectionUriProblem(o.copy_to);
    if (!problem.empty()) return fail("--copy-to: " + problem);
  }
  // --attributes needs no test of its own, because it has already been refused without --keys.
  if (!o.copy_to.empty() && (o.check || o.keys_file))
    return fail("--copy-to works alone (with --data or --database for the source)");

  std::error_code ec;
  // `ec` can be set here only when --data is absent, so the first message below speaks of the
  // working directory and the second of --data.
  std::filesystem::path dir =
      data ? std::filesystem::path(*data) : std::filesystem::current_path(ec);
  if (ec) return fail("cannot find the working directory: " + ec.message());
  // lexically_normal works on the text alone, without reading the disk: "/srv/shop/../books"
  // becomes "/srv/books". Whether the directory exists is not tested here.
  o.data_dir = std::filesystem::absolute(dir, ec).lexically_normal();
  if (ec) return fail("--data: " + ec.message());
  return out;
}

std::string HelpText() {
  // The raw string is printed as it stands, line breaks included, and ends at the first closing
  // parenthesis followed directly by a double quote, so the text must not contain that pair.
  return R"(Usage: invoice [OPTION]...
Torven Invoice: invoices, receipts, sales returns and their reports, in a
25 x 80 text console. The data lives in invoice.db in the data directory;
several stations (operators on this host) may work on it at once.

Options:
  --data DIR            the data directory, where invoice.db lives (default:
                        the working directory); it must be on a local disk
  --database URI        keep the data on a PostgreSQL server instead, the
                        database of the libpq connection URI (default:
                        $INVOICE_DATABASE), e.g. postgresql://host/shop; the
                        password goes in ~/.pgpass, never in the URI
  --copy-to TARGET      copy all the data into TARGET and exit: from invoice.db
                        into an empty PostgreSQL database (TARGET a URI), or
                        with --database from the server into an empty data
                        directory (TARGET a directory)
  --keys FILE           run without a terminal, reading the keys from FILE
                        (- for standard input); see "Key scripts" below
  --attributes          with --keys: each snapshot also shows the colour of
                        every cell
  --today MM/DD/YY      take this date as today
  --now HH:MM           take this time of day as the time (24-hour clock)
  --backup-program PROG the backup and restore program that "BackUp Restore"
                        hands over to (default: $INVOICE_BACKUP_PROGRAM, else
                        revezaru, looked up on the PATH)
  --check               check the whole database for damage, print the
                        result and exit (status 0 sound, 1 damaged)
  --help                show this help and exit
  --version             show the version and exit
An option's value follows it as the next argument or after "=" (--data=DIR);
a long option may be shortened to a prefix that names no other (--dat).

Key scripts (--keys FILE):
  Characters are typed as they stand; line breaks are ignored. Named keys
  go in braces: {Enter} {Esc} {Ctrl-Enter} {Ctrl-Esc} {F1} ... {F10} {Ins}
  {Del} {Up} {Down} {Left} {Right} {PgUp} {PgDn} {Ctrl-PgUp} {Ctrl-PgDn}
  {Home} {End} {Backspace} {Tab} {Ctrl-A} ... {Ctrl-Z}; {{ types a brace.
  A Ctrl-letter acts as on a terminal: {Ctrl-G} is F1, {Ctrl-J} Ctrl-Enter,
  {Ctrl-X} Ctrl-Esc, {Ctrl-U} Ctrl-PgUp, {Ctrl-D} Ctrl-PgDn.
  {dump} writes the screen to standard output: a line "--- beeps N", then
  25 lines of 80 characters (UTF-8), and with --attributes 25 lines of 160
  hexadecimal digits, the colour byte of every cell. When the script runs
  out the program ends and exits with status 0.

Keys on a terminal:
  Arrows, Enter, Esc, Ins, Del, PgUp, PgDn, F1 (help) to F5 as marked on the
  screens. Where the terminal cannot send a key of its own, use:
    F1           Ctrl-G
    Ctrl-Enter   Ctrl-J
    Ctrl-Esc     Ctrl-X
    Ctrl-PgUp    Ctrl-U
    Ctrl-PgDn    Ctrl-D
  Ctrl-L draws the screen again, Ctrl-Z suspends the program. A lone Esc
  counts once no further byte follows within 50 ms (ESCDELAY, in
  milliseconds, changes that); Esc and a character typed quickly (or Alt
  with the character) count as Esc and then the character.

Environment:
  INVOICE_HELP            the help file (default: INVOICE.HLP beside the program)
  INVOICE_BACKUP_PROGRAM  the backup and restore program (see --backup-program)
  ESCDELAY                the Esc delay in milliseconds

Exit status: 0 after a confirmed exit or the end of a key script, 1 when the
program stopped on an error, 2 for a bad command line.
)";
}

}  // namespace inv
