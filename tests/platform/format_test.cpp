/*
 * Checks the printf facility mostly through tables, where each row pairs a format and its
 * arguments with the exact text expected. The arguments are bound into a closure first and the
 * format is supplied when the row runs, so the format can also label a failure. Malformed formats
 * and oversized fields must raise typed errors with exact messages. The last tests cover output to
 * a stream and the parsers that split off a conversion.
 */
#include "quorvane/platform/format.hpp"

#include <climits>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvane::format {
namespace {

// One table line. The argument types are hidden inside print, which lets rows with different
// arguments share a vector.
struct Row {
  std::string format;
  std::function<std::string(const std::string&)> print;
  // The printed text, or, in the oversized-field table, the error message without its "printf: "
  // prefix.
  std::string expected;
};

// Binds the arguments by copy, so rows may be built from temporaries. With no arguments it gives a
// closure that prints the format alone.
template <class... Args>
std::function<std::string(const std::string&)> with(Args... args) {
  return [=](const std::string& format) { return format::printf(format, args...); };
}

// Precision cuts strings but sets a minimum number of digits for integers. It counts characters,
// not bytes: two characters of the accented sample take five bytes in UTF-8. Where flags compete,
// minus beats zero and plus beats space, and an integer precision turns zero padding back into
// spaces, as in "%06.3d".
TEST(Printf, FieldsAreLaidOutByTheirFormat) {
  const std::string abc = "abcdef";
  // The integer rows show that the argument's type sets the width for unsigned output: -1 prints
  // as 4294967295 from an int but as 18446744073709551615 from a 64-bit integer. Modifiers then
  // narrow the value: hh reduces 300 to 300 - 256 = 44, and l keeps 32 bits, so a 64-bit -1 gives
  // ffffffff.
  const std::vector<Row> rows = {
      {"plain text", with(), "plain text"},
      {"100%%", with(), "100%"},
      {"[%s]", with(abc), "[abcdef]"},
      {"[%v]", with(abc), "[abcdef]"},
      {"[%8s]", with(abc), "[  abcdef]"},
      {"[%-8s]", with(abc), "[abcdef  ]"},
      {"[%08s]", with(abc), "[00abcdef]"},
      {"[%-08s]", with(abc), "[abcdef  ]"},
      {"[%.2s]", with(abc), "[ab]"},
      {"[%5.2s]", with(abc), "[   ab]"},
      {"[%.0s]", with(abc), "[]"},
      {"[%3s]", with(abc), "[abcdef]"},
      {"[%+ #8s]", with(abc), "[  abcdef]"},
      {"[%*s]", with(8, abc), "[  abcdef]"},
      {"[%*s]", with(-8, abc), "[abcdef  ]"},
      {"[%.*s]", with(3, abc), "[abc]"},
      {"[%.2s]", with(std::string("\u00e9\u2713x")), "[\u00e9\u2713]"},
      {"[%3s]", with(std::string("\u00e9")), "[  \u00e9]"},
      {"[%c%3c]", with('a', 'b'), "[a  b]"},
      {"%d %i %v", with(42, -7, 0), "42 -7 0"},
      {"[%5d]", with(42), "[   42]"},
      {"[%-5d]", with(42), "[42   ]"},
      {"[%05d]", with(-42), "[-0042]"},
      {"[%+d|% d|%+ d]", with(5, 5, 5), "[+5| 5|+5]"},
      {"[%+d]", with(-5), "[-5]"},
      {"[%.3d|%6.3d|%06.3d]", with(7, 7, 7), "[007|   007|   007]"},
      {"[%.0d]", with(0), "[]"},
      {"%x %X %o %b", with(255, 255, 8, 5), "ff FF 10 101"},
      {"%#x %#X %#o %#b %#x", with(255, 255, 8, 5, 0), "0xff 0XFF 010 0b101 0"},
      {"[%#06x]", with(255), "[0x00ff]"},
      {"%u", with(-1), "4294967295"},
      {"%u", with(std::int64_t{-1}), "18446744073709551615"},
      {"%d", with(INT64_MIN), "-9223372036854775808"},
      {"%d", with(UINT64_MAX), "18446744073709551615"},
      {"%hhd %hhu %hx %lx", with(300, -1, -1, std::int64_t{-1}), "44 255 ffff ffffffff"},
      {"%lld", with(std::int64_t{1} << 40), "1099511627776"},
      {"%c", with(65), "A"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.print(row.format), row.expected) << row.format;
}

TEST(Printf, ErrorsOfTheFacility) {
  struct ErrorRow {
    std::function<void()> action;
    std::string message;
  };
  // An argument left over after the format is used up counts as the format ending early, as in "no
  // conversion". In "%*d" with a single 3, the star takes the 3 as the width and nothing remains
  // for the conversion.
  const std::vector<ErrorRow> rows = {
      {[] { format::printf("%d", std::string("x")); }, "printf: bad formatting char 'd'"},
      {[] { format::printf("%s", 3); }, "printf: bad formatting char 's'"},
      {[] { format::printf("%q", 3); }, "printf: bad formatting char 'q'"},
      {[] { format::printf("%s", 'c'); }, "printf: bad formatting char 's'"},
      {[] { format::printf("%", 3); }, "printf: formatting string ended prematurely"},
      {[] { format::printf("%-5", 3); }, "printf: formatting string ended prematurely"},
      {[] { format::printf("no conversion", 3); }, "printf: formatting string ended prematurely"},
      {[] { format::printf("%d %d", 3); }, "printf: argument list ended prematurely"},
      {[] { format::printf("%*d", 3); }, "printf: argument list ended prematurely"},
      {[] { format::printf("%*d", std::string("x"), 3); }, "printf: bad argument"},
  };
  for (const ErrorRow& row : rows) {
    try {
      row.action();
      // Reached only if the action returned normally; without it, a missing error would pass
      // unnoticed.
      ADD_FAILURE() << "no error for " << row.message;
    } catch (const FormatError& e) {
      EXPECT_EQ(std::string(e.what()), row.message);
    }
  }
  // The table catches the common base, so these lines check which concrete type is thrown.
  EXPECT_THROW(format::printf("%d", std::string("x")), BadFormatError);
  EXPECT_THROW(format::printf("%"), MissingArgumentError);
  EXPECT_THROW(format::printf("x", 1), ShortFormatError);
  EXPECT_THROW(format::printf("%*d", "w", 1), BadArgumentError);
  EXPECT_THROW(defaultParseFormat(""), ShortFormatError);
  // A control character is shown escaped, which keeps the message on one line.
  EXPECT_EQ(BadFormatError('\n').what(), std::string("printf: bad formatting char '\\n'"));
}

// Widths and precisions that do not fit an int are refused, naming the directive, before any
// field is built: none of these allocates the field it asks for.
TEST(Printf, OversizedFieldsAreRefused) {
  const std::string big = "99999999999";
  const std::string range = "(0 to 2147483647)";
  // The lower limit is one short of INT_MIN because a negative width means left alignment by its
  // magnitude, and 2147483648 would not fit an int.
  const std::string starWidth = "(-2147483647 to 2147483647)";
  // A negative precision counts as none and is never negated, so INT_MIN itself is allowed.
  const std::string starPrecision = "(-2147483648 to 2147483647)";
  // Each message quotes just the directive at fault, without the text around it, and repeats the
  // digits as written, leading zeros included. 18446744073709551617 is 2^64 + 1, which would wrap
  // to a harmless-looking 1 in 64-bit arithmetic, so the range has to be checked before the digits
  // can overflow.
  const std::vector<Row> rows = {
      {"%99999999999d", with(1),
       "field width 99999999999 is out of range " + range + " in \"%99999999999d\""},
      {"%" + big + "d%" + big + "d%" + big + "d", with(1, 2, 3),
       "field width " + big + " is out of range " + range + " in \"%" + big + "d\""},
      {"ab%2147483648sc", with(std::string("x")),
       "field width 2147483648 is out of range " + range + " in \"%2147483648s\""},
      {"%-0+ #18446744073709551617lld", with(1),
       "field width 18446744073709551617 is out of range " + range +
           " in \"%-0+ #18446744073709551617lld\""},
      {"%.99999999999d", with(1),
       "precision 99999999999 is out of range " + range + " in \"%.99999999999d\""},
      {"%5.00000000002147483648s", with(std::string("x")),
       "precision 00000000002147483648 is out of range " + range +
           " in \"%5.00000000002147483648s\""},
      {"%*d", with(INT64_MIN, 1),
       "field width argument -9223372036854775808 is out of range " + starWidth + " in \"%*d\""},
      {"%*d", with(INT64_MAX, 1),
       "field width argument 9223372036854775807 is out of range " + starWidth + " in \"%*d\""},
      {"%*v", with(std::int64_t{INT_MIN}, 1),
       "field width argument -2147483648 is out of range " + starWidth + " in \"%*v\""},
      {"%*s", with(std::int64_t{INT_MAX} + 1, std::string("x")),
       "field width argument 2147483648 is out of range " + starWidth + " in \"%*s\""},
      {"%.*d", with(std::int64_t{INT_MIN} - 1, 1),
       "precision argument -2147483649 is out of range " + starPrecision + " in \"%.*d\""},
      {"%3.*x", with(std::uint64_t{1} << 40, 1),
       "precision argument 1099511627776 is out of range " + starPrecision + " in \"%3.*x\""},
      // The first field that does not fit is named; the rest of the text is not read.
      {"%*.*d", with(INT64_MIN, INT64_MIN, 1),
       "field width argument -9223372036854775808 is out of range " + starWidth + " in \"%*.*d\""},
      {"%1d%99999999999.99999999999d%q", with(1, 2, 3),
       "field width 99999999999 is out of range " + range + " in \"%99999999999.99999999999d\""},
  };
  for (const Row& row : rows) {
    try {
      const std::string out = row.print(row.format);
      // Reports the size rather than the text, since a field that was wrongly accepted could be
      // enormous.
      ADD_FAILURE() << row.format << " gave " << out.size() << " characters";
    } catch (const FieldRangeError& e) {
      EXPECT_EQ(std::string(e.what()), "printf: " + row.expected) << row.format;
      // The directive must match the text that follows the first quotation mark in the message.
      EXPECT_EQ(e.directive(), std::string(e.what()).substr(std::string(e.what()).find('"') + 1,
                                                            e.directive().size()));
    }
  }
  // The largest accepted values; a negative precision from an argument counts as none.
  const std::vector<Row> accepted = {
      {"[%.*d]", with(INT_MIN, 5), "[5]"},
      {"[%.*s]", with(std::int64_t{-1}, std::string("abc")), "[abc]"},
      {"[%*d]", with(-3, 5), "[5  ]"},
      {"[%.0000000000000000000003d]", with(5), "[005]"},
  };
  // A width of -3 left-aligns 5 in three columns. The long precision is accepted because its value
  // is 3: the range limits the number, not how many digits spell it.
  for (const Row& row : accepted) EXPECT_EQ(row.print(row.format), row.expected) << row.format;
}

TEST(Printf, WritesToAStream) {
  std::ostringstream out;
  hPrintf(out, "%s=%03d\n", "x", 7);
  EXPECT_EQ(out.str(), "x=007\n");
}

TEST(Printf, ParseOfTheConversionAndItsModifiers) {
  // Parsing starts at the conversion, after any flags, width and precision, and fpRest hands back
  // the unread text.
  const FormatParse plain = defaultParseFormat("sx");
  EXPECT_EQ(plain.fpModifiers, "");
  EXPECT_EQ(plain.fpChar, 's');
  EXPECT_EQ(plain.fpRest, "x");
  // The integer parser also collects length modifiers ahead of the conversion character.
  const FormatParse narrow = integerParseFormat("hhd!");
  EXPECT_EQ(narrow.fpModifiers, "hh");
  EXPECT_EQ(narrow.fpChar, 'd');
  EXPECT_EQ(narrow.fpRest, "!");
  // Modifiers alone are not a conversion, so running out of text after them is an error.
  EXPECT_THROW(integerParseFormat("ll"), ShortFormatError);
}

}  // namespace
}  // namespace quorvane::format
