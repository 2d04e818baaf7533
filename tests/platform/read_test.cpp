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
  // Leading white space is dropped but the rest keeps its own. Digits may continue an identifier
  // but not start one, so "12" yields just "1". An invalid byte still comes back as a one-byte
  // token.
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

// Identifiers beyond ASCII: they start with a letter (Lu, Ll, Lt, Lm, Lo) or "_" and go on with
// letters, numbers (Nd, Nl, No), "_" and "'", by the code point's general category; every
// other code point, and every byte that is not well-formed UTF-8, is a token of its own.
TEST(Read, IdentifierCharactersByGeneralCategory) {
  struct Row {
    std::string text;
    TokenKind kind;
    std::string token;
  };
  const std::vector<Row> rows = {
      {"PropTest\u00b2", TokenKind::Ident, "PropTest\u00b2"},            // ² No
      {"PropTest\u00bd", TokenKind::Ident, "PropTest\u00bd"},            // ½ No
      {"x\u0660\u2160\u00b9", TokenKind::Ident, "x\u0660\u2160\u00b9"},  // Nd, Nl, No
      {"PropTest\u0345", TokenKind::Ident, "PropTest"},                  // Mn
      {"PropTest\u0903", TokenKind::Ident, "PropTest"},                  // Mc
      {"PropTest\u24b6", TokenKind::Ident, "PropTest"},                  // So
      {"x\u0378", TokenKind::Ident, "x"},                                // unassigned
      {"\u00aa\u00b5", TokenKind::Ident, "\u00aa\u00b5"},                // Lo, Ll
      {"\u01c5x", TokenKind::Ident, "\u01c5x"},                          // Lt
      {"\u02b0", TokenKind::Ident, "\u02b0"},                            // Lm
      {"\u4e00\u9fff", TokenKind::Ident, "\u4e00\u9fff"},                // a block given as a range
      {"\U00020000\U0002A6DF", TokenKind::Ident, "\U00020000\U0002A6DF"},
      {"\U0001D400'", TokenKind::Ident, "\U0001D400'"},  // Lu beyond the BMP
      {"\u00b2", TokenKind::Other, "\u00b2"},            // a number cannot start
      {"\u0660", TokenKind::Other, "\u0660"},
      {"\u0345", TokenKind::Other, "\u0345"},
      {"\U0001F600", TokenKind::Other, "\U0001F600"},
      // Ill-formed UTF-8: overlong forms, surrogates, values beyond U+10FFFF, stray or
      // truncated sequences are one-byte tokens and end an identifier.
      {"\xc1\x81", TokenKind::Other, "\xc1"},
      {"\xe0\x80\xaf", TokenKind::Other, "\xe0"},
      {"\xf0\x80\x80\x80", TokenKind::Other, "\xf0"},
      {"\xed\xa0\x80", TokenKind::Other, "\xed"},
      {"\xf4\x90\x80\x80", TokenKind::Other, "\xf4"},
      {"\x80x", TokenKind::Other, "\x80"},
      {"\xc3", TokenKind::Other, "\xc3"},
      {"x\xc1\x81", TokenKind::Ident, "x"},
      {"x\xe4\xb8", TokenKind::Ident, "x"},
      // The largest forms that are well formed still read.
      {"\xf4\x8f\xbf\xbf", TokenKind::Other, "\xf4\x8f\xbf\xbf"},
      {"\xed\x9f\xbf", TokenKind::Other, "\xed\x9f\xbf"},
      {"x\xc2\xaa", TokenKind::Ident, "x\xc2\xaa"},
  };
  for (const Row& row : rows) {
    const Token t = lexToken(row.text);
    EXPECT_EQ(t.kind, row.kind) << row.text;
    EXPECT_EQ(t.text, row.token) << row.text;
    EXPECT_EQ(t.rest, std::string_view(row.text).substr(row.token.size())) << row.text;
  }
  // ASCII: letters start, digits only continue, and nothing else is part of an identifier.
  for (int c = 0; c < 0x80; ++c) {
    const char ch = static_cast<char>(c);
    const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    const bool digit = ch >= '0' && ch <= '9';
    const std::string before = std::string(1, ch) + "x";
    const std::string inside = std::string("x") + ch + " ";
    const Token start = lexToken(before);
    EXPECT_EQ(start.kind == TokenKind::Ident && start.text.front() == ch, letter || ch == '_') << c;
    const Token after = lexToken(inside);
    EXPECT_EQ(after.text.size() == 2, letter || digit || ch == '_' || ch == '\'') << c;
  }
}

TEST(Read, ParensAndListsCombineAnyReader) {
  // A reader of the digit "1" as a token of its own, to try the combinators alone.
  const ReadPrec<int> one([](int, std::string_view text) {
    ReadS<int> out;
    const std::string_view start = skipSpaces(text);
    // Consumes only the digit, leaving any following text for the combinators.
    if (start.starts_with('1')) out.emplace_back(1, start.substr(1));
    return out;
  });
  EXPECT_EQ(readMaybeWith(parens(one), " ( ( 1 ) ) "), 1);
  EXPECT_EQ(readMaybeWith(parens(one), "(1"), std::nullopt);
  EXPECT_EQ(readMaybeWith(list(parens(one)), "[1, (1) ,1]"), (std::vector<int>{1, 1, 1}));
  // A comma must be followed by another element.
  EXPECT_THROW(readWith(list(one), "[1,]"), NoParseError);
  // A reader with two readings of the same text makes a whole-text read ambiguous.
  const ReadPrec<int> twice([](int, std::string_view text) {
    return ReadS<int>{{1, text}, {2, text}};
  });
  // Both readings consume the whole empty text, so neither can be preferred.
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
