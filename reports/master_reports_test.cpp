// The reports of the master files, driven through their range windows on
// one small shared fixture; each report's bytes are compared with a
// reviewed file in reports/testdata (INVOICE_UPDATE_GOLDEN=1 rewrites them,
// to be reviewed again before they are committed).
#include "reports/master_reports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reports/frame.h"
#include "routing/printing.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

using testkit::ReadFile;

using testkit::Cols;

void AddItem(Station& st, const char* code, const char* desc, const char* unit, double rate) {
  st.ITM = ITMRecord();
  st.ITM.CDGRP = code;
  st.ITM.DESC1 = desc;
  st.ITM.UNIT = unit;
  ASSERT_TRUE(st.ITM.RATE.set(rate));
  ASSERT_TRUE(st.ITMMST.add());
}

void AddCustomer(Station& st, const char* cd, const char* type, const char* name,
                 const char* company, const char* city, const char* zip) {
  st.CST = CSTRecord();
  st.CST.CD = cd;
  st.CST.TYPE = type;
  st.CST.NAME = name;
  st.CST.CONM = company;
  st.CST.ADD1 = std::string("1 ") + name + " Street";
  st.CST.ADD2 = "Suite 4";
  st.CST.CITY = city;
  st.CST.STATE = "IL";
  st.CST.ZIP = zip;
  st.CST.HOMEPHONE = "217-555-0100";
  st.CST.WRKPHONE = "217-555-0199";
  ASSERT_TRUE(st.CSTMST.add());
}

// The shared fixture: a company, four items (one with a code of 18
// characters, one with rate 0), five customers of two types (one with a
// company name over 20 characters and a full 8-character zip), two
// salespeople, two tax codes (one with rate 0).
void Fixture(Station& st) {
  st.PRM = PRMRecord();
  st.PRM.CONM = "Bright Tools Ltd";
  st.PRM.ADD1 = "12 Mill Road";
  st.PRM.CITY = "Springfield";
  st.PRM.STATE = "IL";
  st.PRM.ZIP = "62701";
  ASSERT_TRUE(st.PRMMST.add_as(1));
  AddItem(st, "01A1HAMMER", "Claw hammer 16 oz", "EA", 12.5);
  AddItem(st, "01A1SAW", "Hand saw", "EA", 19.995);
  AddItem(st, "02B2NAILS", "Nails 2 inch box of 500 pieces", "BX", 3.25);
  AddItem(st, "02B2TAPELONGERCODE", "Measuring tape", "EA", 0);
  AddCustomer(st, "C001", "RET", "Ann Archer", "Archer & Daughters Hardware Co", "Springfield",
              "62701");
  AddCustomer(st, "C002", "WHO", "Bob Baker", "Baker Supply", "Peoria", "616021234");
  AddCustomer(st, "C003", "RET", "Cid Cole", "", "Decatur", "62521");
  AddCustomer(st, "C004", "WHO", "Dee Dunn", "Dunn Wholesale", "Champaign", "61820");
  AddCustomer(st, "C005", "RET", "Eve Ellis", "Ellis Home", "Urbana", "61801");
  st.SLM = SLMRecord();
  st.SLM.CD = "AB";
  st.SLM.NM = "Alice Brown";
  ASSERT_TRUE(st.SLSMST.add());
  st.SLM.CD = "ZED";
  st.SLM.NM = "Zed Zimmermann the Second";
  ASSERT_TRUE(st.SLSMST.add());
  st.TAX = TAXRecord();
  st.TAX.CD = "SP";
  st.TAX.COUNTYNM = "Sangamon";
  st.TAX.TAXRATE = 8.75;
  ASSERT_TRUE(st.TAXMST.add());
  st.TAX.CD = "ZR";
  st.TAX.COUNTYNM = "Tax Free Zone";
  st.TAX.TAXRATE = 0;
  ASSERT_TRUE(st.TAXMST.add());
}

class MasterReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.st.ReportFileName = "device.prn";
    Fixture(t.st);
    reports::SetFinishedReportObserver(
        [this](const std::filesystem::path& p) { printed.push_back(ReadFile(p)); });
  }
  void TearDown() override {
    reports::SetFinishedReportObserver(nullptr);
    reports::ResetProgressInterval();
  }

  // Compares the only report printed with reports/testdata/<name>.
  void ExpectReport(const std::string& name) {
    ASSERT_EQ(printed.size(), 1u) << name;
    std::filesystem::path golden = testkit::SourceDir() / "reports" / "testdata" / name;
    if (std::getenv("INVOICE_UPDATE_GOLDEN")) {
      std::ofstream(golden, std::ios::binary) << printed[0];
      return;
    }
    EXPECT_EQ(printed[0], ReadFile(golden)) << name;
  }
  // No report file left in the station's report directory.
  bool NoReportFile() { return !std::filesystem::exists(ReportFilePath(t.st)); }

  testkit::TempDir dir;
  testkit::TestStation t{dir.path()};
  std::vector<std::string> printed;
};

TEST_F(MasterReportsTest, PriceListOverEveryItem) {
  t.st.console.fix_today(*DateFromYmd(2026, 12, 24));
  // The heading comes from the company record on file, not from what the
  // buffer held.
  t.st.PRM = PRMRecord();
  t.Run(PRCLST, "01A1HAMMER{Enter}02B2TAPELONGERCODE{Enter}{Esc}");
  ExpectReport("prclst_all.txt");
}

TEST_F(MasterReportsTest, PriceListOfOneItemWithFurtherItemsFollowing) {
  t.st.console.fix_today(*DateFromYmd(2026, 1, 5));
  t.Run(PRCLST, "01A1SAW{Enter}01A1SAW{Enter}{Esc}");
  ExpectReport("prclst_one.txt");
}

TEST_F(MasterReportsTest, PriceListRangeChecks) {
  // An end code before the start code: one beep and the start code again.
  int beeps = t.Beeps();
  EXPECT_FALSE(t.Run(PRCLST, "02B2NAILS{Enter}01A1SAW{Enter}"));
  EXPECT_EQ(t.Beeps(), beeps + 1);
  // A code that is not an item opens the item table to choose one; Esc
  // there chooses nothing and the entry is edited again; Esc then leaves.
  EXPECT_TRUE(t.Run(PRCLST, "NOSUCH{Enter}{Esc}{Esc}"));
  EXPECT_TRUE(printed.empty());
  EXPECT_TRUE(NoReportFile());
}

TEST_F(MasterReportsTest, ItemLabelsThreeTimesEachAndTheLongCodeBeyondTheRange) {
  // The end code holds 12 characters: 02B2TAPELONGERCODE lies beyond it.
  t.Run(ITMLABELREP, "01A1SAW{Enter}02B2TAPELONG{Enter}3{Enter}{Esc}");
  ExpectReport("itmlabel_three.txt");
}

TEST_F(MasterReportsTest, ItemLabelsTenthLabelStartsANewPage) {
  t.Run(ITMLABELREP, "01A1HAMMER{Enter}01A1SAW{Enter}5{Enter}{Esc}");
  ExpectReport("itmlabel_ten.txt");
}

TEST_F(MasterReportsTest, ItemLabelsCtrlEscLeavesFromAnyEntry) {
  EXPECT_TRUE(t.Run(ITMLABELREP, "01A1HAMMER{Enter}01A1{Ctrl-Esc}"));
  EXPECT_TRUE(printed.empty());
  EXPECT_TRUE(NoReportFile());
}

TEST_F(MasterReportsTest, ItemLabelsZeroTimesPrintsNone) {
  t.Run(ITMLABELREP, "01A1HAMMER{Enter}02B2NAILS{Enter}0{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], "\r\n\r\n\r\n\r" + std::string(57, '\n'));
}

TEST_F(MasterReportsTest, MailingListByCodeOddNumberOfCustomers) {
  t.Run(CSTMAILCD, "C001{Enter}C005{Enter}{Esc}");
  ExpectReport("cstmailcd_all.txt");
}

TEST_F(MasterReportsTest, MailingListOfOneCustomerWithFurtherCustomersFollowing) {
  t.Run(CSTMAILCD, "c002{Enter}c002{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  const std::string& r = printed[0];
  EXPECT_NE(r.find("\r\n" + Cols({{10, "Bob Baker"}}, 79) + "\r\n"), std::string::npos);
  EXPECT_NE(r.find("\r\n" + Cols({{10, "Peoria"}, {26, "IL"}, {29, "61602"}}, 74) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(r.find("Cid Cole"), std::string::npos);
}

TEST_F(MasterReportsTest, MailingListByTypeTakesTheTypeChosenInTheCustomerTable) {
  // No customer has type RET with a blank code, so the customer table opens
  // on the first customer; Enter chooses it and its type RET is taken.
  t.Run(CSTMAILTYPE, "RET{Enter}{Enter}RET{Enter}{Enter}{Esc}");
  ExpectReport("cstmailtype_ret.txt");
}

TEST_F(MasterReportsTest, MailingListEndBeforeStartBeepsTwice) {
  int beeps = t.Beeps();
  EXPECT_TRUE(t.Run(CSTMAILCD, "C003{Enter}C001{Enter}{Esc}{Esc}"));
  EXPECT_EQ(t.Beeps(), beeps + 2);
  EXPECT_TRUE(printed.empty());
}

TEST_F(MasterReportsTest, CodeLists) {
  t.Run(TAXPRT, "{Esc}");
  t.Run(SLSPRT, "{Esc}");
  t.Run(CSTPRT, "{Esc}");
  ASSERT_EQ(printed.size(), 3u);
  std::vector<std::string> all = printed;
  const char* names[] = {"taxprt.txt", "slsprt.txt", "cstprt.txt"};
  for (int i = 0; i < 3; ++i) {
    printed = {all[static_cast<size_t>(i)]};
    ExpectReport(names[i]);
  }
  // The buffer holds the last record of the file.
  EXPECT_EQ(t.st.CST.CD.str(), "C005");
}

TEST_F(MasterReportsTest, TaxCodeListOfAnEmptyFileAndOf54Codes) {
  t.st.TAXMST.set(TAX_KEY);
  while (t.st.TAXMST.next()) ASSERT_TRUE(t.st.TAXMST.remove());
  t.Run(TAXPRT, "{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  std::string header1 =
      "\r\n" + Cols({{29, "Tax Code List of Counties"}, {69, "Page #:"}, {77, "  1"}}, 79) +
      "\r\n" + std::string(80, '-') + "\r\n" + Cols({{12, "Tax"}, {58, "Tax"}}, 60) + "\r\n" +
      Cols({{12, "Code"}, {26, "County Name"}, {58, "Rate"}}, 61) + "\r\n" + std::string(80, '-') +
      "\r\n\r\n";
  // No empty block before the closing one; the footer's fill of 53 lines.
  EXPECT_EQ(printed[0], header1 + "\r" + "\r" + std::string(53, '\n') + "\r");

  for (int i = 0; i < 54; ++i) {
    t.st.TAX = TAXRecord();
    t.st.TAX.CD = std::string(1, static_cast<char>('A' + i / 10)) + std::to_string(i % 10);
    t.st.TAX.TAXRATE = i;
    ASSERT_TRUE(t.st.TAXMST.add());
  }
  printed.clear();
  t.Run(TAXPRT, "{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  const std::string& r = printed[0];
  std::string page2 = header1;
  page2.replace(page2.find("Page #:   1"), 11, "Page #:   2");
  // Page 1: the header, the empty block, 53 codes, then the footer's CR at
  // once (no fill); page 2 holds the 54th code.
  size_t p2 = r.find(page2);
  ASSERT_NE(p2, std::string::npos);
  EXPECT_EQ(r.substr(p2 - 2, 2), "\r\r");
  EXPECT_EQ(r.rfind("            A0", p2), header1.size() + 1);
  EXPECT_EQ(r.substr(p2 + page2.size()), Cols({{13, "F3"}, {57, "53.0000"}}, 63) + "\r\n" +
                                             "\r\r\r" + std::string(52, '\n') + "\r");
}

TEST_F(MasterReportsTest, EscWhileBuildingLeavesNoFile) {
  reports::SetProgressInterval(std::chrono::milliseconds(0));
  EXPECT_TRUE(t.Run(CSTPRT, "{Esc}"));
  EXPECT_TRUE(printed.empty());
  EXPECT_TRUE(NoReportFile());
  EXPECT_EQ(t.st.ReportFileName.str(), "device.prn");
  // The Esc was taken: no key is left for the destination menu.
  EXPECT_EQ(t.backend.pending(), 0u);
}

TEST_F(MasterReportsTest, ProgressWindowShowsTheRecordsRead) {
  reports::SetProgressInterval(std::chrono::milliseconds(0));
  std::vector<std::string> rows;
  reports::SetFinishedReportObserver([&](const std::filesystem::path&) {
    for (int r = 11; r <= 16; ++r) rows.push_back(t.st.console.row_text(r).substr(21, 38));
  });
  // A key other than Esc waiting while building does not stop it.
  t.Run(CSTPRT, "x");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1], Cols({{1, "\xB3"}, {10, "Building report ...."}, {38, "\xB3"}}, 38));
  EXPECT_EQ(rows[2], Cols({{1, "\xB3"}, {12, "Records read: 5"}, {38, "\xB3"}}, 38));
  EXPECT_EQ(rows[3], Cols({{1, "\xB3"}, {9, "(Press ESC to Cancel)"}, {38, "\xB3"}}, 38));
}

TEST_F(MasterReportsTest, AWriteErrorIsShownAndNothingIsRouted) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The report file is a disk that is full.
  std::filesystem::create_symlink("/dev/full", t.st.report_dir.path() / "device.prn");
  t.Run(CSTPRT, "{dump}{Esc}");
  EXPECT_TRUE(printed.empty());
  EXPECT_NE(t.snapshots.str().find("No space left on device"), std::string::npos);
  EXPECT_TRUE(NoReportFile());
}

TEST_F(MasterReportsTest, AReadErrorIsShownAndNothingIsRouted) {
  t.st.CSTMST.close();
  t.Run(CSTPRT, "{dump}{Esc}");
  EXPECT_TRUE(printed.empty());
  EXPECT_NE(t.snapshots.str().find("FILE NOT OPEN"), std::string::npos);
  EXPECT_NE(t.snapshots.str().find("Nothing was printed."), std::string::npos);
  EXPECT_TRUE(NoReportFile());
}

}  // namespace
}  // namespace inv
