// The browse engine on a customer file: paging, scrolling, the locator,
// look-ups, the empty-file cycle and records that vanish under the bar.
#include "ui/browse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data/record_manager.h"
#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"
#include "ui/headless.h"

namespace inv::ui {
namespace {

constexpr int kPageRows = 16;

class BrowseTest : public ::testing::Test {
 protected:
  BrowseTest() {
    EXPECT_EQ(file.create(), kOk);
    EXPECT_EQ(file.open(), kOk);
  }

  int64_t Add(const std::string& code, const std::string& name = "") {
    file.clear();
    rec.CD = code;
    rec.NAME = name.empty() ? "Name " + code : name;
    EXPECT_TRUE(file.add()) << code;
    return file.record_number();
  }
  // Customers C01 ... Cnn.
  void AddNumbered(int n) {
    for (int i = 1; i <= n; ++i) Add(Code(i));
  }
  static std::string Code(int i) { return (i < 10 ? "C0" : "C") + std::to_string(i); }

  // A table of the customer file: a 20 x 40 window at the top left, the
  // code and the name on each row, a 6-character locator.
  BrowseDef Def() {
    BrowseDef d;
    d.rows = 20;
    d.cols = 40;
    d.top = 1;
    d.left = 1;
    d.attr = 0x1F;
    d.texts = {{2, 3, "Locate:"}};
    d.page_row = 3;
    d.page_rows = kPageRows;
    d.page_col = 2;
    d.page_width = 38;
    d.columns = {{3, Bind(rec.CD), Picture::Text(6)}, {11, Bind(rec.NAME), Picture::Text(20)}};
    d.key = CST_KEY;
    d.locator = BrowseLocator{2, 11, 6, [this](const std::string& t) { rec.CD = t; }};
    d.form = [this] {
      ++form_calls;
      if (form) form();
    };
    return d;
  }

  // Runs cycles of the table with more keys until it ends (true) or the
  // keys run out (false).
  bool Drive(BrowseTable& t, std::string_view keys) {
    backend.feed(keys);
    try {
      while (t.cycle()) {
      }
      return true;
    } catch (const ProgramExit&) {
      return false;
    }
  }

  // The screen row of page row r as the headless console shows it.
  std::string PageRow(int r) const { return backend.row(2 + r); }
  // What a page row shows for customer `code` with its default name.
  static std::string Shown(const std::string& code) {
    std::string inside = " " + code;
    inside.resize(9, ' ');
    return Framed(inside + "Name " + code);
  }
  static std::string Framed(std::string inside) {
    inside.resize(38, ' ');
    return "\xE2\x94\x82" + inside + "\xE2\x94\x82" + std::string(40, ' ');
  }
  static std::string Blank() { return Framed(""); }
  std::vector<std::string> Codes(const BrowseTable& t) {
    std::vector<std::string> codes;
    for (int64_t n : t.page()) {
      EXPECT_TRUE(file.get_number(n));
      codes.push_back(rec.CD.str());
    }
    return codes;
  }
  static std::vector<std::string> Range(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(Code(i));
    return v;
  }

  testkit::TempDir dir;
  Database db{testkit::TestSource(dir.path())};
  CSTRecord rec;
  RecordFile<CSTRecord> file{db, rec};
  HeadlessBackend backend;
  Console console{backend};
  int16_t action = 0;
  std::function<void()> form;
  int form_calls = 0;
};

TEST_F(BrowseTest, FiveRecordPageFillsFiveRowsAndPagingKeysStopOnTheFifth) {
  AddNumbered(5);
  BrowseTable t(console, file, action, Def());
  t.open();
  EXPECT_FALSE(Drive(t, "{PgDn}"));
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(PageRow(r), Shown(Code(r))) << r;
  for (int r = 6; r <= kPageRows; ++r) EXPECT_EQ(PageRow(r), Blank()) << r;
  EXPECT_EQ(t.bar(), 5);
  EXPECT_FALSE(Drive(t, "{Ctrl-PgUp}"));
  EXPECT_EQ(t.bar(), 1);
  EXPECT_FALSE(Drive(t, "{Ctrl-PgDn}"));
  EXPECT_EQ(t.bar(), 5);
  EXPECT_FALSE(Drive(t, "{Down}{Down}"));
  EXPECT_EQ(t.bar(), 5);
  EXPECT_EQ(Codes(t), Range(1, 5));
}

TEST_F(BrowseTest, PageKeysFollowThePageRule) {
  AddNumbered(40);
  BrowseTable t(console, file, action, Def());
  t.open();
  EXPECT_EQ(Codes(t), Range(1, 16));
  struct Step {
    const char* keys;
    int first, last, bar;
  } steps[] = {
      {"{Down}{Down}{PgDn}", 17, 32, 3},  // the bar keeps its row
      {"{PgDn}", 25, 40, 3},              // fewer than a page follow: the last page
      {"{PgDn}", 25, 40, 16},             // the last record is on the page
      {"{PgUp}", 9, 24, 16},              // the 16 records before the first shown
      {"{PgUp}", 1, 16, 16},              // fewer than a page precede: the first page
      {"{PgUp}", 1, 16, 1},               // the first record is on the page
      {"{Ctrl-PgDn}", 25, 40, 16},
      {"{Ctrl-PgUp}", 1, 16, 1},
  };
  for (const Step& s : steps) {
    EXPECT_FALSE(Drive(t, s.keys));
    EXPECT_EQ(Codes(t), Range(s.first, s.last)) << s.keys;
    EXPECT_EQ(t.bar(), s.bar) << s.keys;
  }
  EXPECT_EQ(PageRow(1), Shown("C01"));
  EXPECT_EQ(PageRow(16), Shown("C16"));
}

TEST_F(BrowseTest, OneRowScrollReadsOneRecordAndShiftsTheRows) {
  AddNumbered(40);
  BrowseTable t(console, file, action, Def());
  t.open();
  std::string downs;
  for (int i = 1; i < kPageRows; ++i) downs += "{Down}";
  EXPECT_FALSE(Drive(t, downs));  // the bar moves within the page
  EXPECT_EQ(t.bar(), kPageRows);

  int64_t before = t.reads();
  EXPECT_FALSE(Drive(t, "{Down}"));
  EXPECT_EQ(t.reads() - before, 1);
  EXPECT_EQ(Codes(t), Range(2, 17));
  EXPECT_EQ(t.bar(), kPageRows);
  for (int r = 1; r <= kPageRows; ++r) EXPECT_EQ(PageRow(r), Shown(Code(r + 1))) << r;

  before = t.reads();
  EXPECT_FALSE(Drive(t, "{Down}"));
  EXPECT_EQ(t.reads() - before, 1);
  EXPECT_EQ(Codes(t), Range(3, 18));

  std::string ups;
  for (int i = 1; i < kPageRows; ++i) ups += "{Up}";
  EXPECT_FALSE(Drive(t, ups + "{Up}{Up}"));
  EXPECT_EQ(Codes(t), Range(1, 16));
  EXPECT_EQ(t.bar(), 1);
  for (int r = 1; r <= kPageRows; ++r) EXPECT_EQ(PageRow(r), Shown(Code(r))) << r;

  EXPECT_FALSE(Drive(t, "{Up}"));  // nothing precedes: the page stays
  EXPECT_EQ(Codes(t), Range(1, 16));
}

TEST_F(BrowseTest, FormThatReadsTheFileInKeyOrderDoesNotMisleadTheNextScroll) {
  AddNumbered(40);
  BrowseTable t(console, file, action, Def());
  t.open();
  // The form prints a list (reading the file in key order from a few
  // records on) and is abandoned: the page stays, the file's position does
  // not.
  form = [&] {
    rec.CD = "C05";
    file.set_at(CST_KEY);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(file.next());
  };
  std::string downs;
  for (int i = 1; i < kPageRows; ++i) downs += "{Down}";
  EXPECT_FALSE(Drive(t, "{Enter}" + downs + "{Down}"));
  EXPECT_EQ(form_calls, 1);
  EXPECT_EQ(Codes(t), Range(2, 17));
  EXPECT_EQ(PageRow(kPageRows), Shown("C17"));

  EXPECT_FALSE(Drive(t, "{Enter}{PgDn}"));
  EXPECT_EQ(Codes(t), Range(18, 33));
  EXPECT_FALSE(Drive(t, "{Enter}{Ctrl-PgDn}"));
  EXPECT_EQ(Codes(t), Range(25, 40));
  EXPECT_EQ(form_calls, 3);
}

TEST_F(BrowseTest, LocatorSearchesOnceTypingIsDoneAndKeepsItsWidth) {
  AddNumbered(40);
  BrowseTable t(console, file, action, Def());
  t.open();

  // Both characters are waiting: only the second one searches.
  int64_t before = t.reads();
  EXPECT_FALSE(Drive(t, "c2"));
  int64_t fast = t.reads() - before;
  EXPECT_EQ(t.locator_text(), "c2");
  EXPECT_EQ(Codes(t), Range(20, 35));
  EXPECT_EQ(t.bar(), 1);

  EXPECT_TRUE(Drive(t, "{Esc}"));
  BrowseTable t2(console, file, action, Def());
  t2.open();
  before = t2.reads();
  EXPECT_FALSE(Drive(t2, "c{dump}2"));  // a pause between them: two searches
  EXPECT_GT(t2.reads() - before, fast);
  EXPECT_EQ(Codes(t2), Range(20, 35));

  // A seventh character is ignored; the text is shown as typed.
  EXPECT_FALSE(Drive(t2, "{Backspace}{Backspace}C12345X"));
  EXPECT_EQ(t2.locator_text(), "C12345");
  EXPECT_EQ(backend.row(2), Framed(" Locate: C12345"));

  // Beyond the last customer: the last page, the bar on the last one.
  EXPECT_FALSE(Drive(t2, "{Left}Z"));
  EXPECT_EQ(t2.locator_text(), "Z");
  EXPECT_EQ(Codes(t2), Range(25, 40));
  EXPECT_EQ(t2.bar(), kPageRows);

  // Backspace to an empty locator leaves the page where it is.
  EXPECT_FALSE(Drive(t2, "{Backspace}"));
  EXPECT_EQ(t2.locator_text(), "");
  EXPECT_EQ(Codes(t2), Range(25, 40));
  EXPECT_EQ(t2.bar(), kPageRows);
}

TEST_F(BrowseTest, LookUpStartsAtTheGivenCodeAndReturnsTheChosenRecord) {
  AddNumbered(40);
  struct Case {
    const char* start;
    const char* keys;
    int first;        // first code on the page
    const char* bar;  // code under the bar when the table opens
    int16_t action;   // RecordAction afterwards
    const char* chosen;
  } cases[] = {
      {"C2", "{Enter}", 20, "C20", 0, "C20"},
      {"c3", "{Down}{Enter}", 25, "C30", 0, "C31"},  // fewer follow: the last page
      {"C2", "{Esc}", 20, "C20", 4, nullptr},
      {"C2", "{Ctrl-Esc}", 20, "C20", 4, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + std::string(" ") + c.keys);
    rec = CSTRecord();
    rec.CD = c.start;
    action = 4;
    BrowseTable t(console, file, action, Def());
    t.open();
    EXPECT_EQ(rec.CD.str(), c.bar);  // the wanted record is read back
    EXPECT_EQ(Codes(t).front(), Code(c.first));
    EXPECT_TRUE(Drive(t, c.keys));
    EXPECT_EQ(action, c.action);
    if (c.chosen) {
      EXPECT_EQ(rec.CD.str(), c.chosen);
      EXPECT_EQ(rec.NAME.str(), std::string("Name ") + c.chosen);
    }
  }
  EXPECT_EQ(form_calls, 0);
}

TEST_F(BrowseTest, CtrlEnterInALookUpOpensTheChangeForm) {
  AddNumbered(3);
  int16_t seen = -1;
  form = [&] { seen = action; };
  rec.CD = "C02";
  action = 4;
  BrowseTable t(console, file, action, Def());
  t.open();
  EXPECT_FALSE(Drive(t, "{Ctrl-Enter}"));
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(form_calls, 1);
  EXPECT_TRUE(Drive(t, "{Esc}"));
  EXPECT_EQ(action, 4);
}

TEST_F(BrowseTest, EmptyFileOpensTheAddFormAndLeavesWhenNothingWasAdded) {
  form = [] {};  // abandoned: RecordAction stays 1
  BrowseTable t(console, file, action, Def());
  t.run();
  EXPECT_EQ(form_calls, 1);
  EXPECT_EQ(action, 1);
}

TEST_F(BrowseTest, EmptyFileCycleGoesOnOnceARecordIsAdded) {
  form = [&] {
    EXPECT_EQ(action, 1);
    EXPECT_TRUE(rec.CD.blank());
    Add("NEW");
    action = 0;
  };
  BrowseTable t(console, file, action, Def());
  t.open();
  EXPECT_FALSE(Drive(t, ""));
  EXPECT_EQ(form_calls, 1);
  EXPECT_EQ(Codes(t), std::vector<std::string>{"NEW"});
  EXPECT_EQ(PageRow(1), Shown("NEW"));
  EXPECT_TRUE(Drive(t, "{Esc}"));
  EXPECT_EQ(action, 0);
}

TEST_F(BrowseTest, AddChangeAndDeleteRebuildThePageAroundTheRecord) {
  AddNumbered(60);
  BrowseTable t(console, file, action, Def());
  t.open();
  EXPECT_FALSE(Drive(t, "{PgDn}{Down}{Down}"));  // C17 ... C32, bar on C19
  EXPECT_EQ(t.bar(), 3);

  // Ins: the new record under the bar, the bar on its row.
  form = [&] {
    Add("C195");
    action = 0;
  };
  EXPECT_FALSE(Drive(t, "{Ins}"));
  EXPECT_EQ(Codes(t)[2], "C195");
  EXPECT_EQ(t.bar(), 3);
  EXPECT_EQ(Codes(t).front(), "C18");

  // Enter: the form changes the record's code; the bar follows it.
  form = [&] {
    EXPECT_EQ(action, 2);
    EXPECT_EQ(rec.CD.str(), "C195");
    rec.CD = "C333";
    EXPECT_TRUE(file.change());
    action = 0;
  };
  EXPECT_FALSE(Drive(t, "{Enter}"));
  EXPECT_EQ(Codes(t)[2], "C333");
  EXPECT_EQ(t.bar(), 3);

  // Del: the page is built from 16 records before the deleted one's place,
  // so it ends with the record that preceded it; the bar keeps its row.
  std::vector<std::string> before = Codes(t);
  form = [&] {
    EXPECT_EQ(action, 3);
    EXPECT_TRUE(file.remove());
    action = 0;
  };
  EXPECT_FALSE(Drive(t, "{Del}"));
  std::vector<std::string> codes = Codes(t);
  ASSERT_EQ(codes.size(), 16u);
  EXPECT_EQ(codes[15], before[1]);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "C333"), 0);
  EXPECT_EQ(t.bar(), 3);

  // An abandoned form leaves the page as it was.
  form = [] {};
  EXPECT_FALSE(Drive(t, "{Del}"));
  EXPECT_EQ(Codes(t), codes);
}

TEST_F(BrowseTest, ChangedRecordAmongEqualKeysStaysOnThePageUnderTheBar) {
  // The lines of invoice 7 on a key with duplicates (all share INVNO), with
  // lines of invoices 6 and 8 around them.
  INIRecord line;
  RecordFile<INIRecord> lines(db, line);
  ASSERT_EQ(lines.create(), kOk);
  ASSERT_EQ(lines.open(), kOk);
  auto add = [&](int32_t invno, const std::string& note) {
    lines.clear();
    line.INVNO = invno;
    line.NOTE = note;
    EXPECT_TRUE(lines.add()) << note;
  };
  add(6, "OTHER");
  for (int i = 1; i <= 20; ++i) add(7, (i < 10 ? "L0" : "L") + std::to_string(i));
  add(8, "OTHER");

  BrowseDef d = Def();
  d.page_rows = 6;
  d.columns = {{3, Bind(line.NOTE), Picture::Text(6)}};
  d.key = INI_INVNOKEY;
  d.locator.reset();
  d.first = [&] {
    line.INVNO = 7;
    lines.set_at(INI_INVNOKEY);
  };
  d.last = [&] {
    line.INVNO = 8;
    lines.set_at(INI_INVNOKEY);
  };
  d.in_range = [&] { return line.INVNO == 7; };
  auto notes = [&](const BrowseTable& t) {
    std::vector<std::string> v;
    for (int64_t n : t.page()) {
      EXPECT_TRUE(lines.get_number(n));
      v.push_back(line.NOTE.str());
    }
    return v;
  };

  BrowseTable t(console, lines, action, d);
  t.open();
  EXPECT_FALSE(Drive(t, "{Ctrl-PgDn}{Up}{Up}{Up}"));  // L15 ... L20, bar on L17
  ASSERT_EQ(t.bar(), 3);
  form = [&] {
    EXPECT_EQ(line.NOTE.str(), "L17");
    line.QTY.units = 500;
    EXPECT_TRUE(lines.change());
    action = 0;
  };
  EXPECT_FALSE(Drive(t, "{Enter}"));
  std::vector<std::string> shown = notes(t);
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(t.bar(), 3);
  EXPECT_EQ(shown[2], "L17");
  EXPECT_EQ(shown.front(), "L15");

  // The bar on the top row: the changed line heads the page.
  EXPECT_FALSE(Drive(t, "{Up}{Up}"));
  ASSERT_EQ(t.bar(), 1);
  form = [&] {
    EXPECT_EQ(line.NOTE.str(), "L15");
    action = 0;
  };
  EXPECT_FALSE(Drive(t, "{Enter}"));
  EXPECT_EQ(notes(t).front(), "L15");
  EXPECT_EQ(t.bar(), 1);
}

TEST_F(BrowseTest, DeletingTheOnlyRecordGoesBackToTheAddForm) {
  Add("ONLY");
  form = [&] {
    if (action == 3) {
      EXPECT_TRUE(file.remove());
      action = 0;
    }  // the add form that follows is abandoned
  };
  BrowseTable t(console, file, action, Def());
  t.open();
  EXPECT_TRUE(Drive(t, "{Del}"));
  EXPECT_EQ(form_calls, 2);
  EXPECT_EQ(action, 1);
}

TEST_F(BrowseTest, RecordDeletedByAnotherStationRebuildsThePage) {
  AddNumbered(20);
  Database other_db(testkit::TestSource(dir.path()));
  CSTRecord other_rec;
  RecordFile<CSTRecord> other(other_db, other_rec);
  ASSERT_EQ(other.open(), kOk);

  BrowseTable t(console, file, action, Def());
  t.open();
  EXPECT_FALSE(Drive(t, "{Down}"));
  ASSERT_TRUE(other.get_number(t.page()[1]));
  ASSERT_TRUE(other.remove());

  EXPECT_FALSE(Drive(t, "{Enter}"));
  EXPECT_EQ(form_calls, 0);
  std::vector<std::string> codes = Codes(t);
  EXPECT_EQ(codes[0], "C01");
  EXPECT_EQ(codes[1], "C03");
  EXPECT_EQ(PageRow(2), Shown("C03"));
  EXPECT_EQ(PageRow(16), Shown("C17"));

  // The same for the last row when scrolling.
  EXPECT_FALSE(Drive(t, "{Ctrl-PgDn}"));
  ASSERT_TRUE(other.get_number(t.page().back()));
  ASSERT_TRUE(other.remove());
  EXPECT_FALSE(Drive(t, "{Down}"));
  EXPECT_EQ(Codes(t).back(), "C19");
}

// The lines of invoice 7 (L01 ... L20) on INI:INVNOKEY, a key with
// duplicates: all of them share INVNO, so only the record number orders
// them. Lines of invoices 6 and 8 lie around them; the table shows 6 rows.
class LineBrowseTest : public BrowseTest {
 protected:
  LineBrowseTest() {
    EXPECT_EQ(lines.create(), kOk);
    EXPECT_EQ(lines.open(), kOk);
  }

  int64_t AddLine(RecordFile<INIRecord>& f, int32_t invno, const std::string& note) {
    f.clear();
    f.rec().INVNO = invno;
    f.rec().NOTE = note;
    EXPECT_TRUE(f.add()) << note;
    return f.record_number();
  }
  static std::string Line(int i) { return (i < 10 ? "L0" : "L") + std::to_string(i); }
  void AddLines() {
    AddLine(lines, 6, "OTHER");
    for (int i = 1; i <= 20; ++i) AddLine(lines, 7, Line(i));
    AddLine(lines, 8, "OTHER");
  }

  BrowseDef LineDef() {
    BrowseDef d = Def();
    d.page_rows = 6;
    d.columns = {{3, Bind(line.NOTE), Picture::Text(6)}};
    d.key = INI_INVNOKEY;
    d.locator.reset();
    d.first = [&] {
      line.INVNO = 7;
      lines.set_at(INI_INVNOKEY);
    };
    d.last = [&] {
      line.INVNO = 8;
      lines.set_at(INI_INVNOKEY);
    };
    d.in_range = [&] { return line.INVNO == 7; };
    return d;
  }

  std::vector<std::string> Notes(const BrowseTable& t) {
    std::vector<std::string> v;
    for (int64_t n : t.page()) {
      EXPECT_TRUE(lines.get_number(n));
      v.push_back(line.NOTE.str());
    }
    return v;
  }
  static std::vector<std::string> Lines(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(Line(i));
    return v;
  }

  INIRecord line;
  RecordFile<INIRecord> lines{db, line};
};

TEST_F(LineBrowseTest, DeleteAmongEqualKeysRebuildsFromTheDeletedLinesOwnPlace) {
  AddLines();
  BrowseTable t(console, lines, action, LineDef());
  t.open();
  EXPECT_FALSE(Drive(t, "{PgDn}{PgDn}{Down}{Down}"));  // L13 ... L18, bar on L15
  ASSERT_EQ(Notes(t), Lines(13, 18));
  ASSERT_EQ(t.bar(), 3);
  form = [&] {
    EXPECT_EQ(line.NOTE.str(), "L15");
    EXPECT_TRUE(lines.remove());
    action = 0;
  };
  EXPECT_FALSE(Drive(t, "{Del}"));
  // A page's worth of lines before L15's place, the bar on its row.
  EXPECT_EQ(Notes(t), Lines(9, 14));
  EXPECT_EQ(t.bar(), 3);
  EXPECT_EQ(PageRow(6), Framed(" L14"));

  // Near the start of the lines: fewer than a page precede, the page starts
  // with the first line.
  EXPECT_FALSE(Drive(t, "{Ctrl-PgUp}{Down}{Down}"));
  form = [&] {
    EXPECT_EQ(line.NOTE.str(), "L03");
    EXPECT_TRUE(lines.remove());
    action = 0;
  };
  EXPECT_FALSE(Drive(t, "{Del}"));
  std::vector<std::string> want = {"L01", "L02", "L04", "L05", "L06", "L07"};
  EXPECT_EQ(Notes(t), want);
  EXPECT_EQ(t.bar(), 3);
}

TEST_F(LineBrowseTest, PrintKeyRebuildsFromTheExactLineCurrentAfterTheCall) {
  AddLines();
  struct Case {
    const char* name;
    int reads;  // the line the call leaves in the buffer (0: none read)
    std::vector<std::string> page;
    int bar;
  } cases[] = {
      {"the line under the bar", 0, Lines(13, 18), 1},
      {"a line the call read", 5, Lines(5, 10), 1},
      {"a line near the end: the last page", 18, Lines(15, 20), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrowseDef d = LineDef();
    d.keys = {{kF2, [&] {
                 EXPECT_EQ(line.NOTE.str(), "L13");  // read before the call
                 if (c.reads == 0) return;
                 // A printout reads the lines in key order.
                 lines.set(INI_INVNOKEY);
                 do {
                   ASSERT_TRUE(lines.next());
                 } while (line.NOTE.str() != Line(c.reads));
               }}};
    BrowseTable t(console, lines, action, d);
    t.open();
    EXPECT_FALSE(Drive(t, "{PgDn}{PgDn}{Down}{Down}"));  // L13 ... L18, bar on L15
    EXPECT_FALSE(Drive(t, "{Up}{Up}{F2}"));
    EXPECT_EQ(Notes(t), c.page);
    EXPECT_EQ(t.bar(), c.bar);
  }
}

TEST_F(LineBrowseTest, VanishedLineRebuildsThePageFromTheNextLineStillThere) {
  AddLines();
  Database other_db(testkit::TestSource(dir.path()));
  INIRecord other_line;
  RecordFile<INIRecord> other(other_db, other_line);
  ASSERT_EQ(other.open(), kOk);
  BrowseTable t(console, lines, action, LineDef());
  t.open();
  EXPECT_FALSE(Drive(t, "{PgDn}{PgDn}{Down}"));  // L13 ... L18, bar on L14
  ASSERT_TRUE(other.get_number(t.page()[0]));
  ASSERT_TRUE(other.remove());
  ASSERT_TRUE(other.get_number(t.page()[1]));
  ASSERT_TRUE(other.remove());
  EXPECT_FALSE(Drive(t, "{Enter}"));
  EXPECT_EQ(form_calls, 0);
  // L15, the first line of the page still there, keeps its row; the bar
  // keeps its own.
  std::vector<std::string> want = {"L11", "L12", "L15", "L16", "L17", "L18"};
  EXPECT_EQ(Notes(t), want);
  EXPECT_EQ(t.bar(), 2);
}

TEST_F(LineBrowseTest, LineAddedByAnotherStationToAnEmptyTableShowsWithoutTheAddForm) {
  AddLine(lines, 6, "OTHER");
  AddLine(lines, 8, "OTHER");
  Database other_db(testkit::TestSource(dir.path()));
  INIRecord other_line;
  RecordFile<INIRecord> other(other_db, other_line);
  ASSERT_EQ(other.open(), kOk);
  form = [] {};  // an add form would be abandoned
  BrowseTable t(console, lines, action, LineDef());
  t.open();
  ASSERT_TRUE(t.page().empty());
  AddLine(other, 7, "L01");
  EXPECT_FALSE(Drive(t, ""));  // waits for a key on the page
  EXPECT_EQ(form_calls, 0);
  EXPECT_EQ(Notes(t), Lines(1, 1));

  // Still empty: the add form opens, and the table is left when it adds
  // nothing.
  BrowseTable empty(console, lines, action, [&] {
    BrowseDef d = LineDef();
    d.first = [&] {
      line.INVNO = 9;
      lines.set_at(INI_INVNOKEY);
    };
    d.last = [&] { lines.set(INI_INVNOKEY); };
    d.in_range = [&] { return line.INVNO == 9; };
    return d;
  }());
  empty.open();
  EXPECT_TRUE(Drive(empty, ""));
  EXPECT_EQ(form_calls, 1);
}

// ------------------------------------------------------------- hooks

TEST_F(BrowseTest, RowHookFillsDerivedColumnsAndPassHookRunsBeforeEveryWait) {
  AddNumbered(20);
  Text<6> derived;
  int passes = 0;
  BrowseDef d = Def();
  d.columns.push_back({31, Bind(derived), Picture::Text(6)});
  d.row = [&] { derived = "#" + std::to_string(file.record_number() * 2); };
  d.each_pass = [&] {
    ++passes;
    file.set(CST_KEY);  // a pass that reads the file in key order
    EXPECT_TRUE(file.next());
  };
  BrowseTable t(console, file, action, std::move(d));
  t.open();
  EXPECT_EQ(passes, 0);
  EXPECT_FALSE(Drive(t, "{Down}{PgDn}"));
  EXPECT_EQ(passes, 2);  // the first wait and the one after PgDn (Down moves the bar only)
  EXPECT_EQ(PageRow(1), Framed(" C05     Name C05            #10"));
  EXPECT_EQ(PageRow(16), Framed(" C20     Name C20            #40"));
  EXPECT_EQ(t.last_key(), kPgDn);
  // The pass moved the file's order: the one-row scroll positions afresh.
  std::string downs;
  for (int i = 0; i < kPageRows; ++i) downs += "{Down}";
  EXPECT_FALSE(Drive(t, "{Ctrl-PgUp}" + downs));
  EXPECT_EQ(Codes(t), Range(2, 17));
  EXPECT_TRUE(Drive(t, "{Ctrl-Esc}"));
  EXPECT_EQ(t.last_key(), kCtrlEsc);
  EXPECT_EQ(passes, 6);  // each Drive after the keys ran out starts a pass
}

TEST_F(BrowseTest, EmptyCaseCanBeReplacedAndTheTableWaitsOnItsEmptyPage) {
  std::vector<int> asked;
  bool stay = true;
  BrowseDef d = Def();
  d.when_empty = [&] {
    asked.push_back(action);
    action = 7;  // what the hook leaves is what the caller gets
    return stay;
  };
  BrowseTable t(console, file, action, std::move(d));
  t.open();
  EXPECT_FALSE(Drive(t, "{Down}"));
  EXPECT_EQ(asked.size(), 2u);  // once per pass; the add form is never called
  EXPECT_EQ(form_calls, 0);
  EXPECT_EQ(asked[0], 0);  // RecordAction as the table was called
  // A record added meanwhile shows on the next pass without the hook.
  Add("NEW");
  stay = false;
  EXPECT_FALSE(Drive(t, "{Down}"));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(PageRow(1), Shown("NEW"));
  ASSERT_TRUE(file.get_number(t.page()[0]));
  ASSERT_TRUE(file.remove());
  EXPECT_TRUE(Drive(t, "{Enter}"));  // the record is gone: the page is empty again
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(action, 7);
  EXPECT_EQ(t.last_key(), kEnter);
}

TEST_F(BrowseTest, UnreadableRecordUnderTheBarIsReportedBeforeTheRebuild) {
  AddNumbered(3);
  std::vector<int> errors;
  BrowseDef d = Def();
  d.unreadable = [&](int e) { errors.push_back(e); };
  BrowseTable t(console, file, action, std::move(d));
  t.open();
  Database other_db(testkit::TestSource(dir.path()));
  CSTRecord other_rec;
  RecordFile<CSTRecord> other(other_db, other_rec);
  ASSERT_EQ(other.open(), kOk);
  ASSERT_TRUE(other.get_number(t.page()[0]));
  ASSERT_TRUE(other.remove());
  EXPECT_FALSE(Drive(t, "{Del}"));
  EXPECT_EQ(errors, std::vector<int>{kRecordNotFound});
  EXPECT_EQ(form_calls, 0);
  EXPECT_EQ(Codes(t), Range(2, 3));
}

// The list source: customers C01 ... C20 listed in an order of the test's
// own (not the key's), keyed by a number field.
class ListBrowseTest : public BrowseTest {
 protected:
  ListBrowseTest() {
    for (int i = 1; i <= 20; ++i) recnos.push_back(Add(Code(i)));
  }
  // Entries for customers `order` (1-based numbers), keyed by the order
  // value given.
  void Load(const std::vector<int>& order) {
    ++loads;
    list.empty();
    for (int i : order) {
      int64_t recno = recnos[static_cast<size_t>(i - 1)];
      if (file.get_number(recno)) list.append({{int64_t{i}}, recno});
    }
  }
  BrowseDef ListDef(std::vector<int> order) {
    BrowseDef d = Def();
    d.locator.reset();
    d.texts.clear();
    d.list = &list;
    d.load = [this, order] { Load(order); };
    return d;
  }
  static std::vector<int> Reversed(int n) {
    std::vector<int> v;
    for (int i = n; i >= 1; --i) v.push_back(i);
    return v;
  }
  std::vector<std::string> Codes(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
      v.push_back(Code(i));
    return v;
  }

  std::vector<int64_t> recnos;
  MemoryList list;
  int loads = 0;
};

TEST_F(ListBrowseTest, PagesThroughTheListInItsOwnOrderReadingEachRecordAgain) {
  BrowseTable t(console, file, action, ListDef(Reversed(20)));
  t.open();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(rec.CD.str(), "");  // the buffer is cleared after the page
  EXPECT_EQ(BrowseTest::Codes(t), Codes(20, 5));
  EXPECT_FALSE(Drive(t, ""));
  EXPECT_EQ(PageRow(1), Shown("C20"));
  EXPECT_EQ(PageRow(16), Shown("C05"));

  // One-row scrolls read one record; the rows move.
  int64_t before = t.reads();
  EXPECT_FALSE(Drive(t, "{PgDn}"));  // the page is kept full: entries 5 ... 20
  EXPECT_EQ(BrowseTest::Codes(t), Codes(16, 1));
  EXPECT_EQ(t.top(), 5u);
  EXPECT_EQ(t.bar(), 1);
  EXPECT_FALSE(Drive(t, "{PgDn}"));  // on the last page: the bar goes down
  EXPECT_EQ(t.bar(), 16);
  EXPECT_FALSE(Drive(t, "{Ctrl-PgUp}{PgDn}{Up}"));
  before = t.reads();
  EXPECT_FALSE(Drive(t, "{Up}"));
  EXPECT_EQ(t.reads() - before, 1);
  EXPECT_EQ(t.top(), 3u);
  EXPECT_EQ(PageRow(1), Shown("C18"));
  EXPECT_EQ(PageRow(2), Shown("C17"));
  EXPECT_EQ(PageRow(16), Shown("C03"));

  // Another station's change shows when the row is drawn again.
  Database other_db(testkit::TestSource(dir.path()));
  CSTRecord other_rec;
  RecordFile<CSTRecord> other(other_db, other_rec);
  ASSERT_EQ(other.open(), kOk);
  ASSERT_TRUE(other.get_number(recnos[0]));
  other_rec.NAME = "Renamed";
  ASSERT_TRUE(other.change());
  before = t.reads();
  EXPECT_FALSE(Drive(t, "{Ctrl-PgDn}"));
  EXPECT_EQ(t.bar(), 16);
  EXPECT_EQ(PageRow(16), Framed(" C01     Renamed"));
  EXPECT_FALSE(Drive(t, "{Down}"));  // nothing below the last entry
  EXPECT_EQ(t.top(), 5u);
  EXPECT_FALSE(Drive(t, "{Ctrl-PgUp}{Down}{Down}"));
  EXPECT_EQ(t.bar(), 3);
  EXPECT_EQ(t.top(), 1u);
}

TEST_F(ListBrowseTest, ShortListLookUpChoosesTheEntryUnderTheBar) {
  action = kLookup;
  BrowseDef d = ListDef({7, 3, 9});
  d.form = nullptr;
  BrowseTable t(console, file, action, std::move(d));
  t.open();
  EXPECT_EQ(rec.CD.str(), "C07");  // a look-up reads the record under the bar
  EXPECT_FALSE(Drive(t, "{PgDn}"));
  EXPECT_EQ(t.bar(), 3);
  for (int r = 4; r <= kPageRows; ++r) EXPECT_EQ(PageRow(r), Blank()) << r;
  EXPECT_TRUE(Drive(t, "{Up}{Enter}"));
  EXPECT_EQ(action, kDone);
  EXPECT_EQ(rec.CD.str(), "C03");
  EXPECT_EQ(t.last_key(), kEnter);
}

TEST_F(ListBrowseTest, FormWritesUpdateTheListAndThePageShowsTheRecord) {
  std::vector<int16_t> written;
  BrowseDef d = ListDef(Reversed(20));
  d.list_written = [&](int16_t request) {
    written.push_back(request);
    if (request == kAdd) {
      list.append({{int64_t{0}}, file.record_number()});
      list.sort(0);  // number 0 sorts first
    } else if (request == kDelete && list.find_record(file.record_number())) {
      list.remove_current();
    }
  };
  BrowseTable t(console, file, action, std::move(d));
  t.open();
  EXPECT_FALSE(Drive(t, "{PgDn}{Down}{Down}"));  // entries 5 ... 20, bar on C14
  form = [&] {
    if (action == kAdd) {
      rec.CD = "NEW";
      rec.NAME = "Name NEW";
      EXPECT_TRUE(file.add());
      action = kDone;
    } else if (action == kDelete) {
      EXPECT_EQ(rec.CD.str(), "C14");
      EXPECT_TRUE(file.remove());
      action = kDone;
    }
  };
  EXPECT_FALSE(Drive(t, "{Del}"));
  EXPECT_EQ(written, std::vector<int16_t>{kDelete});
  EXPECT_EQ(list.count(), 19u);
  EXPECT_EQ(t.top(), 4u);  // the page stays full
  EXPECT_EQ(t.bar(), 3);
  EXPECT_EQ(PageRow(3), Shown("C15"));

  EXPECT_FALSE(Drive(t, "{Ins}"));  // the new entry sorts first: the page goes there
  EXPECT_EQ(list.count(), 20u);
  EXPECT_EQ(t.top(), 1u);
  EXPECT_EQ(t.bar(), 1);
  EXPECT_EQ(PageRow(1), Shown("NEW"));

  // An abandoned form changes nothing.
  form = [] {};
  EXPECT_FALSE(Drive(t, "{Enter}"));
  EXPECT_EQ(written.size(), 2u);
}

TEST_F(ListBrowseTest, DeleteWithoutAHookRemovesTheEntryAndAGoneRecordReloads) {
  BrowseDef d = ListDef({1, 2, 3});
  std::vector<int> errors;
  d.unreadable = [&](int e) { errors.push_back(e); };
  BrowseTable t(console, file, action, std::move(d));
  t.open();
  form = [&] {
    EXPECT_TRUE(file.remove());
    action = kDone;
  };
  EXPECT_FALSE(Drive(t, "{Down}{Del}"));
  EXPECT_EQ(BrowseTest::Codes(t), (std::vector<std::string>{"C01", "C03"}));
  EXPECT_EQ(t.bar(), 2);

  // C03 deleted by another station: Enter on it reports and loads again.
  Database other_db(testkit::TestSource(dir.path()));
  CSTRecord other_rec;
  RecordFile<CSTRecord> other(other_db, other_rec);
  ASSERT_EQ(other.open(), kOk);
  ASSERT_TRUE(other.get_number(recnos[2]));
  ASSERT_TRUE(other.remove());
  form_calls = 0;
  EXPECT_FALSE(Drive(t, "{Enter}"));
  EXPECT_EQ(errors, std::vector<int>{kRecordNotFound});
  EXPECT_EQ(form_calls, 0);
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(BrowseTest::Codes(t), (std::vector<std::string>{"C01"}));
  EXPECT_EQ(PageRow(2), Blank());
}

TEST_F(ListBrowseTest, EmptyListCallsTheAddFormOrTheReplacement) {
  {
    BrowseTable t(console, file, action, ListDef({}));
    t.open();
    EXPECT_TRUE(Drive(t, ""));
    EXPECT_EQ(form_calls, 1);
    EXPECT_EQ(action, kAdd);
  }
  BrowseDef d = ListDef({});
  int asked = 0;
  d.when_empty = [&] {
    ++asked;
    return false;
  };
  BrowseTable t(console, file, action, std::move(d));
  t.open();
  EXPECT_TRUE(Drive(t, ""));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(form_calls, 1);
  EXPECT_EQ(t.last_key(), 0);
}

}  // namespace
}  // namespace inv::ui
