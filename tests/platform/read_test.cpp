#include "quorvane/platform/read.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvane::reading {
namespace {

TEST(Read, Tokens) {
  struct Row {
    std::string text;
    TokenKind kind;
    std::string token;
    std::string rest;
  };
  const std::vector<Row> rows = {
      {"  abc'_1 rest", TokenKind::Ident, "abc'_1", " rest"},
      {"_x", TokenKind::Ident, "_x", ""},
      {"\u00e9t\u00e9!", TokenKind::Ident, "\u00e9t\u00e9", "!"},
      {"x\u2192", TokenKind::Ident, "x", "\u2192"},
      {"\n(", TokenKind::Punc, "(", ""},
      {"],", TokenKind::Punc, "]", ","},
      {"'a'", TokenKind::Other, "'", "a'"},
      {"12", TokenKind::Other, "1", "2"},
      {"\u2028x", TokenKind::Other, "\u2028", "x"},
      {" \t ", TokenKind::End, "", ""},
      {"\xff", TokenKind::Other, "\xff", ""},
  };
  for (const Row& row : rows) {
    const Token t = lexToken(row.text);
    EXPECT_EQ(t.kind, row.kind) << row.text;
    EXPECT_EQ(t.text, row.token) << row.text;
    EXPECT_EQ(t.rest, row.rest) << row.text;
  }
}

TEST(Read, ParensAndListsCombineAnyReader) {
  // A reader of the digit "1" as a token of its own, to try the combinators alone.
  const ReadPrec<int> one([](int, std::string_view text) {
    ReadS<int> out;
    const std::string_view start = skipSpaces(text);
    if (start.starts_with('1')) out.emplace_back(1, start.substr(1));
    return out;
  });
  EXPECT_EQ(readMaybeWith(parens(one), " ( ( 1 ) ) "), 1);
  EXPECT_EQ(readMaybeWith(parens(one), "(1"), std::nullopt);
  EXPECT_EQ(readMaybeWith(list(parens(one)), "[1, (1) ,1]"), (std::vector<int>{1, 1, 1}));
  EXPECT_THROW(readWith(list(one), "[1,]"), NoParseError);
  // A reader with two readings of the same text makes a whole-text read ambiguous.
  const ReadPrec<int> twice([](int, std::string_view text) {
    return ReadS<int>{{1, text}, {2, text}};
  });
  EXPECT_EQ(readMaybeWith(twice, ""), std::nullopt);
  try {
    readWith(twice, "");
    ADD_FAILURE() << "no error";
  } catch (const NoParseError& e) {
    EXPECT_STREQ(e.what(), "read: ambiguous parse");
  }
}

// An element with several readings branches the list: every combination, in reading order,
// each keeping its own elements.
TEST(Read, ListsOfElementsWithSeveralReadings) {
  const ReadPrec<int> oneOrTen([](int, std::string_view text) {
    ReadS<int> out;
    const std::string_view start = skipSpaces(text);
    if (start.starts_with('1')) {
      out.emplace_back(1, start.substr(1));
      out.emplace_back(10, start.substr(1));
    }
    return out;
  });
  std::vector<std::vector<int>> lists;
  for (auto& [items, rest] : list(oneOrTen)(0, "[1, 1] x")) {
    EXPECT_EQ(rest, " x");
    lists.push_back(items);
  }
  EXPECT_EQ(lists, (std::vector<std::vector<int>>{{1, 1}, {1, 10}, {10, 1}, {10, 10}}));
}

}  // namespace
}  // namespace quorvane::reading
