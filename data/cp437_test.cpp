// The PC character set and UTF-8: every PC character survives the way out
// and back, and text another tool wrote with characters the set lacks reads
// with '?' in their place (the rule docs/data.md states).
#include "data/cp437.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "data/record_manager.h"
#include "data/records.h"
#include "tests/support/tempdir.h"

namespace inv {
namespace {

TEST(Cp437Test, EveryPcCharacterGoesOutAndComesBack) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
  EXPECT_EQ(Cp437ToUtf8(std::string(1, '\0')), " ");  // byte 0 is shown blank
  EXPECT_EQ(Cp437ToUtf8("Caf\x82"), "Café");
}

TEST(Cp437Test, CharactersTheSetLacksBecomeQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* pc;
  };
  const Case cases[] = {
      {"Café", "Caf\x82"},
      {"10 €", "10 ?"},
      {"Łódź",
       "?\xA2"
       "d?"},
      {"smile 😀!", "smile ?!"},
      {"bad \xff byte", "bad ? byte"},
      {"cut \xe2\x82", "cut ??"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.pc) << c.utf8;
}

// A name written into the database by another tool, read by the record
// manager as a screen or report would get it.
TEST(Cp437Test, TextWrittenByAnotherToolReadsWithQuestionMarks) {
  testkit::TempDir dir;
  {
    Database db(dir.path());
    CSTRecord c;
    RecordFile<CSTRecord> f(db, c);
    ASSERT_EQ(f.create(), kOk);
    ASSERT_EQ(f.open(), kOk);
    c.CD = "A1";
    ASSERT_TRUE(f.add());
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / "invoice.db").c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "UPDATE CSTMST SET NAME = 'Café € Zoë ✓'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  Database db(dir.path());
  CSTRecord c;
  RecordFile<CSTRecord> f(db, c);
  ASSERT_EQ(f.open(), kOk);
  ASSERT_TRUE(f.get_number(1));
  EXPECT_EQ(c.NAME.str(), "Caf\x82 ? Zo\x89 ?");
}

}  // namespace
}  // namespace inv
