// The option reader both programs use: values in both forms, shortened
// names, short options, operands, and every kind of mistake.
#include "data/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inv {
namespace {

const std::vector<OptionDef> kDefs = {
    {"data", true, 0},   {"today", true, 0},   {"taxcodes", true, 0},
    {"force", false, 0}, {"help", false, 'h'}, {"keys", true, 'k'},
};

// The options found, as "name=value" in order, and the operands after "|".
std::string Found(const ParsedOptions& p) {
  std::string s;
  for (const CommandOption& o : p.options)
    s += std::string(kDefs[o.def].name) + "=" + o.value + " ";
  s += "|";
  for (const std::string& a : p.operands) s += " " + a;
  return s;
}

TEST(CommandOptionsTest, ReadsValuesInBothFormsAndShortenedNames) {
  struct Case {
    std::vector<std::string> args;
    std::string found;
  };
  const Case cases[] = {
      {{}, "|"},
      {{"--data", "d", "--force"}, "data=d force= |"},
      {{"--data=d", "--today=01/02/26"}, "data=d today=01/02/26 |"},
      {{"--data="}, "data= |"},
      {{"--data", ""}, "data= |"},
      {{"--da", "x", "--fo"}, "data=x force= |"},           // a prefix naming one option
      {{"--data", "--force"}, "data=--force |"},            // a value may start with dashes
      {{"--keys", "-"}, "keys=- |"},                        // "-" is a value like any other
      {{"-h", "-k", "f", "-kg"}, "help= keys=f keys=g |"},  // short forms, value attached or not
      {{"--force", "a", "--data", "d"}, "force= | a --data d"},  // options end at an operand
      {{"--force", "--", "--data"}, "force= | --data"},
      {{"-", "x"}, "| - x"},
      {{"--data", "a", "--data", "b"}, "data=a data=b |"},  // the program decides which counts
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    ParsedOptions p = ParseOptions(c.args, kDefs);
    EXPECT_EQ(p.error, ParsedOptions::Error::kNone) << joined;
    EXPECT_EQ(Found(p), c.found) << joined;
  }
}

TEST(CommandOptionsTest, MistakesAreNamed) {
  using E = ParsedOptions::Error;
  struct Case {
    std::vector<std::string> args;
    E error;
    std::string offending;
    std::string found_before;
  };
  const Case cases[] = {
      {{"--bogus"}, E::kUnknown, "--bogus", "|"},
      {{"--force", "--bogus=3"}, E::kUnknown, "--bogus", "force= |"},
      {{"-x"}, E::kUnknown, "-x", "|"},
      {{"-hx"}, E::kUnknown, "-x", "help= |"},
      {{"--t", "1"}, E::kAmbiguous, "--t", "|"},  // --today or --taxcodes
      {{"--data"}, E::kMissingValue, "--data", "|"},
      {{"--force", "--ta"}, E::kMissingValue, "--taxcodes", "force= |"},
      {{"-k"}, E::kMissingValue, "--keys", "|"},
      {{"--force=yes"}, E::kUnexpectedValue, "--force", "|"},
      {{"--he=1"}, E::kUnexpectedValue, "--help", "|"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    ParsedOptions p = ParseOptions(c.args, kDefs);
    EXPECT_EQ(p.error, c.error) << joined;
    EXPECT_EQ(p.offending, c.offending) << joined;
    EXPECT_EQ(Found(p), c.found_before) << joined;
  }
  // Each line is read afresh, whatever the one before left behind.
  EXPECT_EQ(ParseOptions({"-hx"}, kDefs).error, E::kUnknown);
  EXPECT_EQ(Found(ParseOptions({"-h"}, kDefs)), "help= |");
}

}  // namespace
}  // namespace inv
