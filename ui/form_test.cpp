// The update-form engine's seams: the hook inside the save's transaction
// (other records written with the form's own, or the whole save refused
// and rolled back), the hook at the start of every pass with its
// display-only fields, the status texts and the Ctrl-Enter run of the
// form's definition, and the hold taken before the write transaction.
#include "ui/form.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/cp437.h"
#include "data/data_files.h"
#include "data/holds.h"
#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"
#include "ui/headless.h"
#include "ui/record_action.h"

namespace inv {
namespace {

// One station: its files, a headless console, RecordAction and the status.
struct TestStation {
  explicit TestStation(const std::filesystem::path& dir) : files(testkit::TestSource(dir)) {
    EXPECT_EQ(files.CSTMST.create(), kOk);
    EXPECT_EQ(files.PRMMST.create(), kOk);
    EXPECT_EQ(files.CSTMST.open(), kOk);
    EXPECT_EQ(files.PRMMST.open(), kOk);
  }
  std::ostringstream snapshots;
  ui::HeadlessBackend backend{&snapshots};
  ui::Console console{backend};
  DataFiles files;
  int16_t action = 0;
  Text<30> status;
};

// A customer form whose saves also count in PRM:INVNO (up for an add, down
// for a delete), as the invoice form keeps its counter.
class CountingForm : public UpdateForm {
 public:
  CountingForm(TestStation& s, FormDef def)
      : UpdateForm(s.console, s.files.CSTMST, s.action, s.status, std::move(def)), s_(s) {}

  std::function<SaveStep()> within;  // replaces the counting when set
  std::function<SaveStep()> before;  // before_transaction() when set
  std::function<SaveStep()> ahead;   // before_record_write() when set
  std::vector<std::pair<int, int>> checks;
  std::vector<int16_t> saw;     // RecordAction inside the save
  std::vector<bool> save_ends;  // save_ended()
  int64_t recno_inside = 0;
  int passes = 0;
  Text<20>* looked_up = nullptr;  // filled on every pass when set

  SaveStep Count() {
    DataFiles& f = s_.files;
    if (!f.PRMMST.get_number(1)) return SaveStep::Stop(f.db.last_error());
    f.PRM.INVNO += action() == kDelete ? -1 : 1;
    if (!f.PRMMST.change()) return SaveStep::Stop(f.db.last_error());
    return SaveStep::Go();
  }

 protected:
  Check check(int field, int key) override {
    checks.emplace_back(field, key);
    return Check::kNext;
  }
  void start_pass() override {
    ++passes;
    if (looked_up) *looked_up = "Pass " + std::to_string(passes);
  }
  SaveStep within_save() override {
    EXPECT_TRUE(file().db().in_transaction());
    saw.push_back(action());
    recno_inside = file().record_number();
    return within ? within() : Count();
  }
  SaveStep before_transaction() override {
    EXPECT_FALSE(file().db().in_transaction());
    return before ? before() : SaveStep::Go();
  }
  SaveStep before_record_write() override {
    EXPECT_TRUE(file().db().in_transaction());
    return ahead ? ahead() : SaveStep::Go();
  }
  void save_ended(bool written) override { save_ends.push_back(written); }

 private:
  TestStation& s_;
};

class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    a.files.PRMMST.clear();
    a.files.PRM.INVNO = 5;
    EXPECT_TRUE(a.files.PRMMST.add_as(1));
  }

  // The form on station s's buffer (station a's by default).
  FormDef Def(TestStation* s = nullptr) {
    CSTRecord& c = (s ? *s : a).files.CST;
    FormDef d;
    d.rows = 8;
    d.cols = 50;
    d.top = 1;
    d.left = 1;
    d.attr = 0x1F;
    d.status_row = 2;
    d.status_col = 10;
    d.texts = {{4, 3, "Code:"}, {5, 3, "Name:"}};
    d.fields = {
        FormField::Empty(3, 40),
        FormField::Entry(4, 10, ui::Bind(c.CD), ui::Picture::Upper(6), ""),
        FormField::Entry(5, 10, ui::Bind(c.NAME), ui::Picture::Text(20), ""),
        FormField::Empty(6, 40),
        FormField::KeyWait(6, 40),
    };
    d.save_field = 4;
    d.delete_field = 5;
    d.code_field = 2;
    return d;
  }

  // Opens the form on station s with RecordAction `action`.
  std::unique_ptr<CountingForm> Open(TestStation& s, int16_t action, FormDef def) {
    s.action = action;
    auto form = std::make_unique<CountingForm>(s, std::move(def));
    form->open();
    return form;
  }
  std::unique_ptr<CountingForm> Open(int16_t action) { return Open(a, action, Def()); }

  // Goes on with an open form: true when it ended before the keys ran out.
  static bool Run(TestStation& s, UpdateForm& form, std::string_view keys) {
    s.backend.feed(keys);
    try {
      form.run();
      return true;
    } catch (const ui::ProgramExit&) {
      return false;
    }
  }
  bool Run(UpdateForm& form, std::string_view keys) { return Run(a, form, keys); }

  // What another station reads now: the counter and the customers.
  int32_t Counter() {
    EXPECT_TRUE(check.files.PRMMST.get_number(1));
    return check.files.PRM.INVNO;
  }
  std::vector<std::string> Customers() {
    std::vector<std::string> v;
    check.files.CSTMST.set(CST_KEY);
    while (check.files.CSTMST.next())
      v.push_back(check.files.CST.NAME.blank()
                      ? check.files.CST.CD.str()
                      : check.files.CST.CD.str() + " " + check.files.CST.NAME.str());
    return v;
  }
  int64_t AddCustomer(const std::string& code, const std::string& name) {
    a.files.CSTMST.clear();
    a.files.CST.CD = code;
    a.files.CST.NAME = name;
    EXPECT_TRUE(a.files.CSTMST.add());
    return a.files.CSTMST.record_number();
  }

  // A screen row as UTF-8: blanks with PC-character texts at columns.
  static std::string ScreenRow(std::initializer_list<std::pair<int, std::string>> parts) {
    std::string row(80, ' ');
    for (const auto& [col, text] : parts) row.replace(col - 1, text.size(), text);
    row.resize(80, ' ');
    return Cp437ToUtf8(row);
  }
  static std::string StatusRow(std::string_view text) {
    return ScreenRow({{1, "\xB3"}, {10, ui::Centre(text, 30)}, {50, "\xB3"}});
  }

  testkit::TempDir dir;
  TestStation a{dir.path()};
  TestStation check{dir.path()};
};

TEST_F(FormTest, HookInsideTheSaveWritesOtherRecordsForAddChangeAndDelete) {
  auto add = Open(kAdd);
  EXPECT_TRUE(Run(*add, "ABC{Enter}Alice{Ctrl-Enter}"));
  EXPECT_TRUE(add->written());
  EXPECT_EQ(Customers(), std::vector<std::string>{"ABC Alice"});
  EXPECT_EQ(Counter(), 6);
  EXPECT_EQ(add->saw, std::vector<int16_t>{kAdd});
  EXPECT_EQ(add->save_ends, std::vector<bool>{true});
  ASSERT_TRUE(check.files.CSTMST.get_number(add->recno_inside));  // the new record's number
  add.reset();

  auto change = Open(kChange);  // the buffer holds the record just added
  EXPECT_TRUE(Run(*change, "{Enter}Bob{Ctrl-Enter}"));
  EXPECT_EQ(Customers(), std::vector<std::string>{"ABC Bob"});
  EXPECT_EQ(Counter(), 7);
  EXPECT_EQ(change->saw, std::vector<int16_t>{kChange});
  change.reset();

  auto remove = Open(kDelete);
  EXPECT_TRUE(Run(*remove, "{Enter}"));
  EXPECT_TRUE(Customers().empty());
  EXPECT_EQ(Counter(), 6);
  EXPECT_EQ(remove->saw, std::vector<int16_t>{kDelete});
  EXPECT_EQ(a.action, kDone);
}

// Each way a save can fail after the record's own write: nothing of it is
// stored, the form stays open as it was, and the next save goes through.
TEST_F(FormTest, RefusedOrFailedHookRollsTheWholeSaveBack) {
  RecordFile<CSTRecord> extra(a.files.db, a.files.CST);  // a second write in the save
  ASSERT_EQ(extra.open(), kOk);
  struct Case {
    const char* name;
    std::function<SaveStep()> hook;
    // The hook: within_save(), before_transaction(), before_record_write().
    enum At { kWithin, kBefore, kAhead } at;
    std::string stop_text;  // "" when no stop window
    std::string message;    // the message line after it
  } cases[] = {
      {"refused with a message", [] { return SaveStep::Refuse("NUMBER TAKEN", 3); }, Case::kWithin,
       "", "NUMBER TAKEN"},
      {"stopped", [] { return SaveStep::Stop(kDuplicateKey); }, Case::kWithin,
       "CREATES DUPLICATE KEY", "Record will be Added"},
      {"a failed write the hook ignored",
       [&] {
         (void)extra.add();  // the same code again: refused by the key
         return SaveStep::Go();
       },
       Case::kWithin, "CREATES DUPLICATE KEY", "Record will be Added"},
      {"refused before the transaction", [] { return SaveStep::Refuse("HELD ELSEWHERE", 3); },
       Case::kBefore, "", "HELD ELSEWHERE"},
      {"stopped before the transaction",
       [] { return SaveStep::StopText("RECORD IS ALREADY HELD"); }, Case::kBefore,
       "RECORD IS ALREADY HELD", "Record will be Added"},
      {"a number taken meanwhile, before the record's write",
       [] { return SaveStep::Refuse(std::string(kCreatesDuplicateKey), 3); }, Case::kAhead, "",
       "CREATES DUPLICATE KEY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a.snapshots.str("");
    auto form = Open(kAdd);
    (c.at == Case::kBefore  ? form->before
     : c.at == Case::kAhead ? form->ahead
                            : form->within) = c.hook;
    const int beeps = a.backend.beeps();
    const bool stop = !c.stop_text.empty();
    EXPECT_FALSE(Run(
        *form, stop ? "ABC{Enter}Alice{Ctrl-Enter}{dump}{Enter}" : "ABC{Enter}Alice{Ctrl-Enter}"));
    EXPECT_FALSE(form->ended());
    EXPECT_EQ(a.action, kAdd);
    EXPECT_EQ(form->save_ends, std::vector<bool>{false});
    EXPECT_TRUE(Customers().empty());
    EXPECT_EQ(Counter(), 5);
    EXPECT_EQ(a.snapshots.str().find("Program Stop") != std::string::npos, stop);
    if (stop) {
      EXPECT_NE(a.snapshots.str().find("'" + c.stop_text + "'"), std::string::npos);
    } else {
      EXPECT_EQ(a.backend.beeps(), beeps + 1);
    }
    EXPECT_EQ(a.backend.row(2), StatusRow(c.message));

    // The next save counts as one: typed into the field the save went back
    // to (the name for the refusal, the code after a stop window).
    EXPECT_EQ(form->saw.size(), c.at == Case::kWithin ? 1u : 0u);  // within_save() reached
    form->within = form->before = form->ahead = nullptr;
    const bool on_name = !stop;
    EXPECT_TRUE(Run(*form, on_name ? "Zed{Ctrl-Enter}" : "XYZ{Ctrl-Enter}"));
    EXPECT_EQ(Customers(), std::vector<std::string>{on_name ? "ABC Zed" : "XYZ Alice"});
    EXPECT_EQ(Counter(), 6);
    form.reset();
    // Back to no customer and the counter at 5 for the next case.
    a.files.CSTMST.set(CST_KEY);
    ASSERT_TRUE(a.files.CSTMST.next());
    ASSERT_TRUE(a.files.CSTMST.remove());
    ASSERT_TRUE(a.files.PRMMST.get_number(1));
    a.files.PRM.INVNO = 5;
    ASSERT_TRUE(a.files.PRMMST.change());
  }
}

TEST_F(FormTest, RefusedChangeReleasesTheRecordsHold) {
  AddCustomer("ABC", "Alice");
  auto form = Open(kChange);
  form->within = [] { return SaveStep::Refuse("NOT NOW"); };
  EXPECT_FALSE(Run(*form, "{Enter}Bob{Ctrl-Enter}"));
  EXPECT_EQ(Customers(), std::vector<std::string>{"ABC Alice"});
  check.files.db.set_timing(0);
  check.files.CSTMST.hold();
  EXPECT_TRUE(check.files.CSTMST.get_number(form->saved_recno()));
  check.files.CSTMST.release();
  EXPECT_EQ(a.files.db.holds().waits(), 0);
}

TEST_F(FormTest, StatusTextsPassHookAndDisplayOnlyFieldsComeFromTheForm) {
  Text<20> looked_up;  // stands in for a looked-up name
  FormDef d = Def();
  d.added_text = "Invoice will be Added";
  d.shows = {{7, 3, ui::Bind(looked_up), ui::Picture::Text(20)}};
  a.action = kAdd;
  a.files.CSTMST.clear();
  CountingForm form(a, std::move(d));
  form.looked_up = &looked_up;
  form.open();
  EXPECT_FALSE(Run(form, "AB"));
  EXPECT_EQ(form.passes, 2);  // field 1, then the wait in the code
  EXPECT_EQ(a.backend.row(2), StatusRow("Invoice will be Added"));
  EXPECT_EQ(a.backend.row(7), ScreenRow({{1, "\xB3"}, {3, "Pass 2"}, {50, "\xB3"}}));
  EXPECT_FALSE(Run(form, "C{Enter}"));
  EXPECT_EQ(form.passes, 4);  // going on after the keys ran out starts a new pass
  EXPECT_EQ(a.backend.row(7), ScreenRow({{1, "\xB3"}, {3, "Pass 4"}, {50, "\xB3"}}));
}

TEST_F(FormTest, CtrlEnterRunsTheLaterChecksOrOnlyTheCurrentOneAsTheFormSays) {
  {
    auto form = Open(kAdd);
    EXPECT_TRUE(Run(*form, "ABC{Ctrl-Enter}"));
    EXPECT_EQ(form->checks,
              (std::vector<std::pair<int, int>>{{2, ui::kCtrlEnter}, {3, ui::kCtrlEnter}}));
    EXPECT_TRUE(form->written());
  }
  FormDef d = Def();
  d.ctrl_enter_runs_later_checks = false;
  a.files.CSTMST.clear();
  auto form = Open(a, kAdd, std::move(d));
  EXPECT_FALSE(Run(*form, "XYZ{Ctrl-Enter}"));
  EXPECT_EQ(form->checks, (std::vector<std::pair<int, int>>{{2, ui::kEnter}}));
  EXPECT_EQ(a.files.CST.CD.str(), "XYZ");  // completed as with Enter
  EXPECT_EQ(Customers(), std::vector<std::string>{"ABC"});
  // The cursor went on to the name, as with Enter; from the last input the
  // run reaches the save.
  EXPECT_TRUE(Run(*form, "Xena{Ctrl-Enter}"));
  EXPECT_EQ(form->checks, (std::vector<std::pair<int, int>>{{2, ui::kEnter}, {3, ui::kEnter}}));
  EXPECT_EQ(Customers(), (std::vector<std::string>{"ABC", "XYZ Xena"}));
}

// Station 1 holds a customer; station 2 saves a change of it and waits for
// the hold; station 3 writes another customer meanwhile, at once, while
// station 2 is still waiting. Then station 1 lets go and station 2's save
// goes through.
TEST_F(FormTest, EscOnTheFirstFieldLeavesUnlessTheFormSaysOnlyCtrlEscDoes) {
  FormDef d = Def();
  d.esc_on_first_field_leaves = false;
  auto form = Open(a, kAdd, d);
  // Esc backs out of the code into field 1: its check runs with Esc and
  // the cursor is on the code again.
  EXPECT_FALSE(Run(*form, "{Esc}"));
  EXPECT_FALSE(form->ended());
  EXPECT_EQ(form->checks.back(), std::make_pair(1, static_cast<int>(ui::kEsc)));
  EXPECT_EQ(a.console.cursor_row(), 4);
  EXPECT_TRUE(Run(*form, "{Ctrl-Esc}"));
  EXPECT_FALSE(form->written());

  auto plain = Open(kAdd);
  EXPECT_TRUE(Run(*plain, "{Esc}"));
  for (const auto& c : plain->checks) EXPECT_NE(c.first, 1);
}

TEST_F(FormTest, DeleteOfARecordGoneMeanwhileWritesNothingMore) {
  int64_t n = AddCustomer("ABC", "Alice");
  ASSERT_TRUE(a.files.CSTMST.get_number(n));
  auto del = Open(kDelete);
  ASSERT_TRUE(check.files.CSTMST.get_number(n));
  ASSERT_TRUE(check.files.CSTMST.remove());
  EXPECT_TRUE(Run(*del, "{Enter}"));
  EXPECT_TRUE(del->written());
  EXPECT_TRUE(del->saw.empty());  // the hook inside the save did not run
  EXPECT_EQ(Counter(), 5);
}

TEST_F(FormTest, WaitForAHoldKeepsNoWriteLockFromOtherStations) {
  const int64_t held = AddCustomer("HELD", "Before");
  TestStation one{dir.path()};
  TestStation two{dir.path()};
  TestStation three{dir.path()};
  one.files.CSTMST.hold();
  ASSERT_TRUE(one.files.CSTMST.get_number(held));

  ASSERT_TRUE(two.files.CSTMST.get_number(held));
  two.files.db.set_timing(600);  // a minute: longer than the database's busy wait
  auto form = Open(two, kChange, Def(&two));
  std::atomic<bool> saved{false};
  std::thread waiter([&] { saved = Run(two, *form, "{Enter}After{Ctrl-Enter}"); });

  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!two.files.db.holds().waiting() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::yield();
  ASSERT_TRUE(two.files.db.holds().waiting());

  {
    Transaction t = three.files.db.transaction();
    EXPECT_TRUE(t.active()) << three.files.db.error_text();
    three.files.CSTMST.clear();
    three.files.CST.CD = "OTHER";
    EXPECT_TRUE(three.files.CSTMST.add()) << three.files.db.error_text();
    EXPECT_TRUE(t.commit()) << three.files.db.error_text();
  }
  EXPECT_TRUE(two.files.db.holds().waiting());  // three did not wait for two

  one.files.CSTMST.release();
  waiter.join();
  EXPECT_TRUE(saved);
  EXPECT_TRUE(form->written());
  EXPECT_EQ(Customers(), (std::vector<std::string>{"HELD After", "OTHER"}));
  EXPECT_EQ(Counter(), 6);
}

}  // namespace
}  // namespace inv
