/*
 * Pure formatting helpers are compared with literal text, with no property being run. They build
 * the pieces of a report: rounded percentages, label tables, test and shrink counts, and shortened
 * reasons.
 */
#include "check/report.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quorvane::check::detail {
namespace {

// Ties are settled on the decimal digits as written, towards an even last digit, and not on the
// exact binary value. 0.15 becomes 0.2 because 1 is odd, although the stored double lies slightly
// below 0.15, and 8.65 becomes 8.6 because 6 is even.
TEST(Report, FixedPointLikeHaskellsPrintf) {
  struct Case {
    double value;
    int places;
    std::string text;
  };
  // The row with 99.96 makes the rounding carry through all digits and lengthen the number to
  // 100.0.
  const std::vector<Case> table = {
      {0.5, 0, "0"},       {1.5, 0, "2"},      {2.5, 0, "2"},      {12.5, 0, "12"},
      {0.15, 1, "0.2"},    {8.65, 1, "8.6"},   {100.0, 0, "100"},  {100.0, 1, "100.0"},
      {99.96, 1, "100.0"}, {0.025, 2, "0.02"}, {0.075, 2, "0.08"}, {0.325, 2, "0.32"},
      {9.15, 1, "9.2"},    {0.0, 1, "0.0"},    {0.004, 2, "0.00"}, {0.006, 2, "0.01"},
      {0.96, 0, "1"},      {3.9, 1, "3.9"},
  };
  for (const Case& c : table) EXPECT_EQ(showFixed(c.value, c.places), c.text) << c.value;
}

TEST(Report, Percentages) {
  struct Case {
    std::int64_t count, total;
    std::string text;
  };
  // The number of decimals grows with the total: none for 100, one for 1000 and two for 4000 in
  // these rows. 13 of 4000 is 0.325%, a tie that goes to the even 0.32. The integer part is padded
  // to two characters, which lines up the rows of a table.
  const std::vector<Case> table = {
      {1, 4000, " 0.02%"}, {3, 4000, " 0.08%"}, {13, 4000, " 0.32%"},   {5, 4000, " 0.12%"},
      {51, 100, "51%"},    {4, 100, " 4%"},     {100, 100, "100%"},     {92, 1000, " 9.2%"},
      {39, 1000, " 3.9%"}, {1, 3, "33%"},       {1000, 1000, "100.0%"},
  };
  for (const Case& c : table) {
    EXPECT_EQ(percentage(c.count, c.total, true), c.text) << c.count << "/" << c.total;
  }
  EXPECT_EQ(percentage(4, 100, false), "4%");
}

TEST(Report, LabelTablesPerPositionSortedByCountThenKey) {
  // The counts add up to 100. The ten cases without labels count towards the total but get no row
  // of their own.
  const std::map<std::vector<std::string>, std::int64_t> labels = {
      {{}, 10}, {{"0", "x"}, 20}, {{"-43"}, 20}, {{"-4"}, 20}, {{"12"}, 15}, {{"4"}, 15}};
  // Each label position has its own table, separated by an empty line. Equal counts are ordered by
  // key as text, so 12 comes before 4 and -4 before -43.
  EXPECT_EQ(labelTables(labels, 100), (std::vector<std::string>{"20% -4", "20% -43", "20% 0",
                                                                "15% 12", "15% 4", "", "20% x"}));
  EXPECT_TRUE(labelTables({{{}, 5}}, 5).empty());
}

TEST(Report, TextHelpers) {
  EXPECT_EQ(showTestCount(1, 0), "1 test");
  EXPECT_EQ(showTestCount(2, 10), "2 tests; 10 discarded");
  // A final newline ends the last line and does not open an empty one, while an empty line in the
  // middle is kept.
  EXPECT_EQ(haskellLines("a\nb\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(haskellLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(oneLine("  Exception:\n  boom \t x "), "Exception: boom x");
  // The 28 characters are cut to exactly 26: the first 21, two dots and the last 3, so the closing
  // quote and space survive.
  EXPECT_EQ(shortText(26, "Exception: 'divide by zero' "), "Exception: 'divide by..o' ");
  EXPECT_EQ(shortText(26, "Falsified "), "Falsified ");
  EXPECT_EQ(failureCount(13, 0, 0, true), "(after 13 tests)");
  // The digit after the point counts candidates tried since the last successful shrink, so 0.1
  // means none has succeeded and one has been tried.
  EXPECT_EQ(failureCount(13, 0, 1, true), "(after 13 tests and 0.1 shrinks)");
  EXPECT_EQ(failureCount(13, 1, 0, true), "(after 13 tests and 1 shrink)");
  EXPECT_EQ(failureCount(13, 1, 2, true), "(after 13 tests and 1.2 shrinks)");
  // With the flag off the unsuccessful tries are left out, leaving the count of a finished report.
  EXPECT_EQ(failureCount(1, 1, 2, false), "(after 1 test and 1 shrink)");
  EXPECT_EQ(failureCount(24, 3, 0, false), "(after 24 tests and 3 shrinks)");
}

}  // namespace
}  // namespace quorvane::check::detail
