// The key rules: text compared upper-cased byte by byte, numbers as numbers,
// groups as their whole text, duplicates refused or kept in the order added.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/record_manager.h"
#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"

namespace inv {
namespace {

// Sets "NAME=value;NAME=value" fields of a raw record buffer.
void SetFields(const FileDef& def, void* buffer, const std::string& assignments) {
  std::stringstream in(assignments);
  std::string item;
  while (std::getline(in, item, ';')) {
    size_t eq = item.find('=');
    // A failed ASSERT returns from SetFields only; the calling test goes on with the buffer as
    // filled so far.
    ASSERT_NE(eq, std::string::npos) << item;
    std::string name = item.substr(0, eq), value = item.substr(eq + 1);
    int i = def.FieldIndex(name.c_str());
    ASSERT_GE(i, 0) << name;
    const FieldDef& f = def.fields[i];
    char* p = static_cast<char*>(buffer) + f.offset;
    switch (f.kind) {
      case FieldKind::kText:
        // An empty value, as in "TYPE=", stores all blanks, and a group name such as CDGRP writes
        // across all of its parts at once.
        TextSlice(p, f.width).set(value);
        break;
      case FieldKind::kLong: {
        int32_t v = std::stoi(value);
        // Copied bytewise because the buffer is untyped and the field is known only by its offset.
        std::memcpy(p, &v, sizeof v);
        break;
      }
      case FieldKind::kDate: {
        auto d = ParseDate(value);
        ASSERT_TRUE(d) << value;
        std::memcpy(p, &d->day, sizeof d->day);
        break;
      }
      default:
        FAIL() << "field kind not used here: " << name;
    }
  }
}

// One rule with its data. The numbers in order, refused and found are indexes into records,
// counted from 0, and -1 turns the refusal or the lookup check off. def is a function, called when
// the test runs and not while the table is built.
struct KeyRuleCase {
  const char* rule;
  const FileDef& (*def)();
  KeyId key;
  std::vector<std::string> records;  // added in this order
  std::vector<int> order;            // the records read along the key
  int refused = -1;                  // the record whose add fails with 40
  std::string lookup = "";           // buffer fields for get(key)
  int found = -1;                    // the record get() reads
};

// In the first case the keys compare as A_1, AA1, A1, B, [X and A. By byte value '1' < 'A' < '_'
// and 'B' < '[', which gives A, A1, AA1, A_1, B, [X, or {5, 2, 1, 0, 3, 4}. Comparing in lower
// case would put '_' before 'a' and so swap A_1 and AA1.
const KeyRuleCase kKeyRules[] = {
    {"text compares upper-cased, byte by byte",
     CSTDef,
     CST_KEY,
     {"CD=A_1", "CD=AA1", "CD=a1", "CD=B", "CD=[x", "CD=a"},
     {5, 2, 1, 0, 3, 4}},
    {"lower case finds upper case", CSTDef, CST_KEY, {"CD=A1", "CD=B1"}, {0, 1}, -1, "CD=a1", 0},
    {"codes differing only in case are duplicates",
     CSTDef,
     CST_KEY,
     {"CD=Ab1", "CD=aB1", "CD=C"},
     {0, 2},
     1},
    {"trailing blanks do not count", CSTDef, CST_KEY, {"CD=X", "CD=X "}, {0}, 1},
    {"duplicates keep insertion order",
     INIDef,
     INI_INVNOKEY,
     {"INVNO=5;NOTE=first", "INVNO=3", "INVNO=5;NOTE=second", "INVNO=5;NOTE=third"},
     {1, 0, 2, 3},
     -1,
     "INVNO=5",
     0},
    {"long compares as a number",
     INVDef,
     INV_NOKEY,
     {"INVNO=10", "INVNO=2", "INVNO=-1", "INVNO=100"},
     {2, 1, 0, 3}},
    {"invoice numbers are unique", INVDef, INV_NOKEY, {"INVNO=7", "INVNO=7"}, {0}, 1},
    {"date compares as a day number",
     INVDef,
     INV_DATEKEY,
     {"INVNO=1;DATE=01/10/25", "INVNO=2;DATE=01/02/25", "INVNO=3;DATE=12/31/99",
      "INVNO=4;DATE=01/01/00"},
     {2, 3, 1, 0}},
    {"text then number",
     INVDef,
     INV_CSTKEY,
     {"CSTCD=b;INVNO=1", "CSTCD=A;INVNO=10", "CSTCD=a;INVNO=2"},
     {2, 1, 0},
     -1,
     "CSTCD=A;INVNO=10",
     1},
    {"text then date",
     INVDef,
     INV_TAXKEY,
     {"INVNO=1;TAXCD=T1;DATE=02/01/25", "INVNO=2;TAXCD=t1;DATE=01/15/25",
      "INVNO=3;TAXCD=T0;DATE=03/01/25"},
     {2, 1, 0}},
    {"date then text",
     RECDef,
     REC_RECKEY3,
     {"RECDNO=1;DT=01/02/25;CHK_CASH=K", "RECDNO=2;DT=01/02/25;CHK_CASH=c",
      "RECDNO=3;DT=01/01/25;CHK_CASH=K"},
     {2, 1, 0}},
    {"text then text, duplicates allowed",
     CSTDef,
     CST_TYPEKEY,
     {"TYPE=B;CD=1", "TYPE=a;CD=2", "TYPE=A;CD=3", "TYPE=;CD=9"},
     {3, 1, 2, 0}},
    {"group compares as its whole text",
     ITMDef,
     ITM_KEY,
     {"PC=ZZ;SC=01;CD=A", "PC=A;SC=B;CD=C", "CDGRP=AB", "PC=a;SC=;CD=1"},
     {3, 1, 2, 0},
     -1,
     "PC=a;SC=b;CD=c",
     1},
    {"group parts in any case are the same code",
     ITMDef,
     ITM_KEY,
     {"PC=AA;SC=01;CD=X", "PC=aa;SC=01;CD=x"},
     {0},
     1},
    {"one return per invoice", SREDef, SRE_INVKEY, {"SRNO=1;INVNO=4", "SRNO=2;INVNO=4"}, {0}, 1},
};

// Works through FileBase and a raw buffer, so one loop serves every record type. Each rule gets
// its own directory and database, which keeps the records of one case from causing duplicates in
// the next.
TEST(KeyOrderTest, KeyRules) {
  for (const auto& c : kKeyRules) {
    SCOPED_TRACE(c.rule);
    testkit::TempDir dir;
    Database db(testkit::TestSource(dir.path()));
    const FileDef& def = c.def();
    // 64-bit words keep the buffer aligned for the number fields; the + 1 covers the division's
    // remainder, so 20 bytes get 3 words.
    std::vector<uint64_t> storage(def.record_size / 8 + 1);
    void* buf = storage.data();
    FileBase f(db, def, buf);
    ASSERT_EQ(f.create(), kOk);
    ASSERT_EQ(f.open(), kOk);

    // A refused record keeps the 0 here, as it never receives a record number.
    std::vector<int64_t> numbers(c.records.size(), 0);
    for (size_t i = 0; i < c.records.size(); ++i) {
      f.clear();
      SetFields(def, buf, c.records[i]);
      bool added = f.add();
      if (static_cast<int>(i) == c.refused) {
        EXPECT_FALSE(added) << c.records[i];
        EXPECT_EQ(db.last_error(), kDuplicateKey);
        EXPECT_EQ(db.error_text(), "CREATES DUPLICATE KEY");
      } else {
        ASSERT_TRUE(added) << c.records[i] << ": " << db.error_text();
        numbers[i] = f.record_number();
      }
    }

    std::vector<int> order;
    // The buffer still holds the last record tried, yet the walk must begin at the lowest key:
    // set() with a key alone takes no position from the fields.
    f.set(c.key);
    while (f.next()) {
      int64_t n = f.record_number();
      for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == n) order.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(order, c.order);
    // The walk above skips numbers it does not know, so a refused record that was stored anyway
    // would show only in this count.
    EXPECT_EQ(f.count(), static_cast<int64_t>(c.order.size()));

    // The same order read backwards.
    std::vector<int> backwards;
    // The same set() call also starts a walk from the highest key down. Inserting each index at
    // the front turns the result round for comparison with c.order, so records with equal keys
    // must come back in exactly the reverse order too.
    f.set(c.key);
    while (f.previous())
      for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == f.record_number())
          backwards.insert(backwards.begin(), static_cast<int>(i));
    EXPECT_EQ(backwards, c.order);

    if (c.found >= 0) {
      // Clearing first leaves only the lookup fields in the buffer, so get() cannot succeed on
      // leftovers of the walk. Where several records share the key, as with INVNO=5, it must read
      // the first one added.
      f.clear();
      SetFields(def, buf, c.lookup);
      ASSERT_TRUE(f.get(c.key)) << c.lookup;
      EXPECT_EQ(f.record_number(), numbers[c.found]);
    }
  }
}

TEST(KeyOrderTest, ChangeThatCreatesDuplicateKeyWritesNothing) {
  testkit::TempDir dir;
  Database db(testkit::TestSource(dir.path()));
  CSTRecord cst;
  RecordFile<CSTRecord> f(db, cst);
  ASSERT_EQ(f.create(), kOk);
  ASSERT_EQ(f.open(), kOk);
  cst.CD = "A";
  ASSERT_TRUE(f.add());
  cst.CD = "B";
  cst.NAME = "Bee";
  ASSERT_TRUE(f.add());
  int64_t b = f.record_number();

  // change() applies to B, the record added last; "a" equals the key "A" of the first record once
  // upper-cased.
  cst.CD = "a";
  cst.NAME = "Changed";
  EXPECT_FALSE(f.change());
  EXPECT_EQ(db.last_error(), kDuplicateKey);
  // The buffer still holds the rejected values, so the record is read again before the checks.
  // NAME is in them to show that no other field was written either.
  ASSERT_TRUE(f.get_number(b));
  EXPECT_EQ(cst.CD.str(), "B");
  EXPECT_EQ(cst.NAME.str(), "Bee");
}

}  // namespace
}  // namespace inv
