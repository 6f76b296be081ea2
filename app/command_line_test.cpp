// The invoice program's options: what they set and the messages for bad ones.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace inv {
namespace {

TEST(CommandLineTest, OptionsSetTheirValues) {
  // Mixes both ways of giving a value, as the next argument and after "=", so that each is
  // covered. "from-env" stands for the environment's backup program and must lose to /opt/rz.
  ParsedCommandLine p =
      ParseCommandLine({"--data", "/srv/shop/../books", "--keys=run.keys", "--attributes",
                        "--today", "12/22/26", "--now=13:05", "--backup-program", "/opt/rz"},
                       "from-env");
  ASSERT_EQ(p.error, "");
  const ProgramOptions& o = p.options;
  // The ".." is resolved in the text, so neither directory has to exist on the machine that runs
  // the test.
  EXPECT_EQ(o.data_dir, "/srv/books");
  EXPECT_EQ(o.keys_file, "run.keys");
  EXPECT_TRUE(o.attributes);
  EXPECT_EQ(o.today, DateFromYmd(2026, 12, 22));
  EXPECT_EQ(o.now, 13 * 60 + 5);
  EXPECT_EQ(o.backup_program, "/opt/rz");  // the option wins over the environment
  EXPECT_FALSE(o.check);
}

// Long names may be shortened to a prefix that names one option, as with
// every program that reads its options with getopt_long.
TEST(CommandLineTest, ShortenedNamesAndTheShortHelp) {
  // "--data" is itself a prefix of "--database", yet it is accepted because it matches a whole
  // name. "--ch" and "--ver" each fit one option, and -h is the single short form in the table.
  ParsedCommandLine p = ParseCommandLine(
      {"--data=/srv/x", "--ch", "--ver", "-h", "--datab=" + std::string("postgresql://h/shop")});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.data_dir, "/srv/x");
  EXPECT_EQ(p.options.database, "postgresql://h/shop");
  // --data is a prefix of --database: shorter than --datab is ambiguous.
  EXPECT_EQ(ParseCommandLine({"--dat=/srv/x"}).error, "ambiguous option --dat");
  EXPECT_TRUE(p.options.check);
  EXPECT_TRUE(p.options.version);
  EXPECT_TRUE(p.options.help);
}

TEST(CommandLineTest, Defaults) {
  ParsedCommandLine p = ParseCommandLine({});
  ASSERT_EQ(p.error, "");
  // Holds wherever the test is started, since both sides take the working directory of the running
  // process.
  EXPECT_EQ(p.options.data_dir, std::filesystem::current_path());
  EXPECT_EQ(p.options.backup_program, "revezaru");
  EXPECT_FALSE(p.options.keys_file.has_value());
  EXPECT_FALSE(p.options.today.has_value());
  EXPECT_FALSE(p.options.now.has_value());
  EXPECT_EQ(ParseCommandLine({}, "/usr/local/bin/backup").options.backup_program,
            "/usr/local/bin/backup");
  // An empty variable must act like an unset one; otherwise the program name would end up empty.
  EXPECT_EQ(ParseCommandLine({}, "").options.backup_program, "revezaru");
}

TEST(CommandLineTest, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // A bare "--today" lacks its value and gets the "needs" text, while an empty one reaches the
  // date parser and is quoted as a bad date. "9:5" fails on its length, "09:60" on its range.
  // After "--" even "--data" is an operand, and in the last case the stray word is refused
  // although a valid option follows it.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"stray"}, "unexpected argument \"stray\""},
      {{"--data"}, "--data needs a directory"},
      {{"--data="}, "--data needs a directory"},
      {{"--keys"}, "--keys needs a file (- for standard input)"},
      {{"--today"}, "--today needs a date (mm/dd/yy)"},
      {{"--today", "13/01/26"}, "--today: \"13/01/26\" is not a date (mm/dd/yy)"},
      {{"--today", "02/30/26"}, "--today: \"02/30/26\" is not a date (mm/dd/yy)"},
      {{"--today", ""}, "--today: \"\" is not a date (mm/dd/yy)"},
      {{"--now"}, "--now needs a time of day (hh:mm)"},
      {{"--now", "24:00"}, "--now: \"24:00\" is not a time of day (hh:mm, 00:00 to 23:59)"},
      {{"--now", "9:5"}, "--now: \"9:5\" is not a time of day (hh:mm, 00:00 to 23:59)"},
      {{"--now", "09:60"}, "--now: \"09:60\" is not a time of day (hh:mm, 00:00 to 23:59)"},
      {{"--now", "ab:cd"}, "--now: \"ab:cd\" is not a time of day (hh:mm, 00:00 to 23:59)"},
      {{"--backup-program"}, "--backup-program needs a program name or path"},
      {{"--attributes"}, "--attributes works only with --keys"},
      {{"--check=yes"}, "--check takes no value"},
      {{"--", "--data"}, "unexpected argument \"--data\""},
      {{"--data", "d", "stray", "--check"}, "unexpected argument \"stray\""},
  };
  for (const Case& c : cases) {
    // Names the case by its first argument when a check fails; the cases that share "--now" are
    // told apart by the expected message.
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(ParseCommandLine(c.args).error, c.error);
  }
}

TEST(CommandLineTest, TheDatabaseOnAServer) {
  // INVOICE_DATABASE, and --database over it.
  EXPECT_EQ(ParseCommandLine({}, nullptr, "postgresql://h/env").options.database,
            "postgresql://h/env");
  EXPECT_EQ(ParseCommandLine({"--database", "postgresql://h/opt"}, nullptr, "postgresql://h/env")
                .options.database,
            "postgresql://h/opt");
  EXPECT_EQ(ParseCommandLine({"--copy-to", "postgresql://h/new"}).options.copy_to,
            "postgresql://h/new");
  struct Case {
    std::vector<std::string> args;
    // nullptr stands for an unset variable. A case with empty args must give a value here, because
    // the trace below builds a std::string from it.
    const char* env;
    std::string error;
  };
  // A password is refused both before the host and as a query parameter, and from the option as
  // well as from the environment. The expected texts leave out the URI, so a message that repeated
  // it would fail. "dbname=shop" shows that libpq's keyword form is not accepted for --database.
  const Case cases[] = {
      {{"--database", "postgresql://clerk:pw@h/shop"},
       nullptr,
       "--database (or INVOICE_DATABASE): the connection URI holds a password; put the password "
       "in ~/.pgpass (or PGPASSWORD, or a service file) and leave it out of the URI"},
      {{},
       "postgresql://h/shop?password=pw",
       "--database (or INVOICE_DATABASE): the connection URI holds a password; put the password "
       "in ~/.pgpass (or PGPASSWORD, or a service file) and leave it out of the URI"},
      {{"--database", "dbname=shop"},
       nullptr,
       "--database (or INVOICE_DATABASE): the database must be given as a connection URI "
       "(postgresql://host/database)"},
      {{"--copy-to", "postgresql://clerk:pw@h/shop"},
       nullptr,
       "--copy-to: the connection URI holds a password; put the password in ~/.pgpass (or "
       "PGPASSWORD, or a service file) and leave it out of the URI"},
      {{"--copy-to", "/srv/back", "--check"},
       nullptr,
       "--copy-to works alone (with --data or --database for the source)"},
      {{"--database"}, nullptr, "--database needs a connection URI (postgresql://...)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string(c.env) : c.args.back());
    EXPECT_EQ(ParseCommandLine(c.args, nullptr, c.env).error, c.error);
  }
}

// "9:05" gives 545 and shows that the hour may have one digit; 00:00 and 23:59 are the two ends, 0
// and 1439. "123:00" has its colon too far right and ":00" has no hour, while "12:0x" has the
// right shape and fails on the digit test.
TEST(CommandLineTest, ClockTimes) {
  EXPECT_EQ(ParseClock("00:00"), 0);
  EXPECT_EQ(ParseClock("9:05"), 9 * 60 + 5);
  EXPECT_EQ(ParseClock("23:59"), 23 * 60 + 59);
  EXPECT_EQ(ParseClock("123:00"), std::nullopt);
  EXPECT_EQ(ParseClock(":00"), std::nullopt);
  EXPECT_EQ(ParseClock("12:0x"), std::nullopt);
}

TEST(CommandLineTest, HelpNamesEveryOptionAndTheFallbackKeys) {
  std::string help = HelpText();
  // Each string must occur in the help exactly, inner spaces included, so realigning the key table
  // there breaks this test. EXPECT lets the loop go on after a miss, and the streamed string names
  // each one that is absent.
  for (const char* s : {"--data DIR",
                        "--keys FILE",
                        "--attributes",
                        "--today MM/DD/YY",
                        "--now HH:MM",
                        "--backup-program PROG",
                        "--database URI",
                        "--copy-to TARGET",
                        "INVOICE_DATABASE",
                        "~/.pgpass",
                        "--check",
                        "--help",
                        "--version",
                        "{dump}",
                        "{Ctrl-Enter}",
                        "{{",
                        "F1           Ctrl-G",
                        "Ctrl-Enter   Ctrl-J",
                        "Ctrl-Esc     Ctrl-X",
                        "Ctrl-PgUp    Ctrl-U",
                        "Ctrl-PgDn    Ctrl-D",
                        "ESCDELAY",
                        "INVOICE_BACKUP_PROGRAM",
                        "INVOICE_HELP"})
    EXPECT_NE(help.find(s), std::string::npos) << s;
}

}  // namespace
}  // namespace inv
