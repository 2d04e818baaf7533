/*
 * Renders printf-style text from a format string and a list of arguments. The loop in uprintf
 * reads flags, width and precision into a FieldFormat, then lets the argument parse its own
 * modifiers and conversion character and format itself. The formatters resolve 'v' to their
 * default conversion, build a prefix and a body, and end in adjust, which does the padding. Errors
 * are thrown, so a failed call returns no partial text.
 */
#include "quorvane/platform/format.hpp"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace quorvane::format {

namespace {

// The printed form of a character literal, as the bad-format message quotes it.
std::string quoteChar(char c) {
  switch (c) {
    case '\'': return "'\\''";
    case '\\': return "'\\\\'";
    case '\n': return "'\\n'";
    case '\t': return "'\\t'";
    case '\r': return "'\\r'";
    case '\0': return "'\\NUL'";
    default: break;
  }
  // Through unsigned char, bytes from 0x80 up do not turn negative where char is signed; byte 0xE9
  // is quoted as '\233'.
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u >= 0x7f) return "'\\" + std::to_string(u) + "'";
  return std::string{'\'', c, '\''};
}

// Widths count characters, not bytes: continuation bytes of UTF-8 do not count.
bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

std::size_t characterCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), startsCharacter));
}

// Cuts only where a new character starts, so a multi-byte character is never split. For "aéb" and
// n = 2 the cut falls at byte 3, after both bytes of "é". Text with no more than n characters
// comes back whole.
std::string_view takeCharacters(std::string_view text, std::size_t n) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (startsCharacter(text[i])) {
      if (seen == n) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

// The number of bits kept of an integer: those its modifiers name, else its own; 0 for all 64.
int keptBits(std::string_view modifiers, int bits) {
  // A modifier overrides the argument's own size, even when it names more bits.
  if (modifiers == "hh") return 8;
  if (modifiers == "h") return 16;
  if (modifiers == "l") return 32;
  if (modifiers == "ll" || modifiers == "L") return 0;
  return bits >= 64 ? 0 : bits;
}

std::uint64_t truncateBits(std::uint64_t bits, int keep) {
  // Zero stands for all 64 bits and must be handled first, since shifting a 64-bit value by 64 is
  // undefined.
  if (keep == 0) return bits;
  return bits & ((std::uint64_t{1} << keep) - 1);
}

std::int64_t signExtend(std::uint64_t bits, int keep) {
  if (keep == 0) return static_cast<std::int64_t>(bits);
  // With keep = 8 and low bits 0xFF, sign is 128: 255 ^ 128 = 127, and 127 - 128 = -1.
  const std::uint64_t sign = std::uint64_t{1} << (keep - 1);
  const std::uint64_t low = truncateBits(bits, keep);
  // (low ^ sign) - sign sign-extends through unsigned arithmetic, which wraps by definition.
  return static_cast<std::int64_t>((low ^ sign) - sign);
}

std::string digits(std::uint64_t magnitude, unsigned radix, bool upper) {
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  // The body runs at least once, so zero gives "0". Digits come out lowest first, hence the
  // reverse below.
  do {
    out.push_back(alphabet[magnitude % radix]);
    magnitude /= radix;
  } while (magnitude != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

// Precision is the minimum number of digits; precision 0 prints zero as no digits at all.
std::string withPrecision(std::string body, bool isZero, const FieldFormat& field) {
  if (!field.fmtPrecision) return body;
  const auto precision = static_cast<std::size_t>(*field.fmtPrecision);
  if (precision == 0 && isZero) return "";
  // The sign or base prefix is not part of body, so it does not count towards the precision: -42
  // with precision 5 becomes "-00042".
  if (body.size() < precision) body.insert(0, precision - body.size(), '0');
  return body;
}

// With a precision, padding with zeros is dropped: the precision already fixes the digits.
FieldFormat numericLayout(FieldFormat field) {
  // For example, 5 under "%08.3d" is "005" after five spaces, not eight digits.
  if (field.fmtPrecision && field.fmtAdjust == FormatAdjustment::ZeroPad) field.fmtAdjust.reset();
  return field;
}

// The signed conversions use negative and magnitude, the unsigned ones use bits. Callers work out
// both forms because the conversion is chosen only here, after 'v' has become 'd'.
std::string formatBits(std::uint64_t bits, bool negative, std::uint64_t magnitude, int keep,
                       const FieldFormat& original) {
  const FieldFormat field = vFmt('d', original);
  switch (field.fmtChar) {
    case 'd':
    case 'i': {
      std::string prefix;
      if (negative) {
        prefix = "-";
      } else if (field.fmtSign == FormatSign::SignPlus) {
        prefix = "+";
      } else if (field.fmtSign == FormatSign::SignSpace) {
        prefix = " ";
      }
      return adjust(numericLayout(field), prefix,
                    withPrecision(digits(magnitude, 10, false), magnitude == 0, field));
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'b': {
      // A negative value arrives sign-extended to 64 bits, so the extra high bits are cut off
      // again: -1 under "%hhx" prints "ff", not sixteen digits.
      const std::uint64_t value = truncateBits(bits, keep);
      const char c = field.fmtChar;
      const unsigned radix = c == 'u' ? 10 : c == 'o' ? 8 : c == 'b' ? 2 : 16;
      std::string prefix;
      // Zero gets no base prefix, and 'u' has none for any value.
      if (field.fmtAlternate && value != 0) {
        prefix = c == 'x' ? "0x" : c == 'X' ? "0X" : c == 'o' ? "0" : c == 'b' ? "0b" : "";
      }
      return adjust(numericLayout(field), prefix,
                    withPrecision(digits(value, radix, c == 'X'), value == 0, field));
    }
    // Only the low byte is used: 300 is 0x12C, which leaves 0x2C, a comma.
    case 'c': return formatChar(static_cast<char>(bits & 0xFF), field);
    default: errorBadFormat(field.fmtChar);
  }
}

}  // namespace

BadFormatError::BadFormatError(char c)
    : FormatError("printf: bad formatting char " + quoteChar(c)), character_(c) {}

ShortFormatError::ShortFormatError() : FormatError("printf: formatting string ended prematurely") {}

MissingArgumentError::MissingArgumentError()
    : FormatError("printf: argument list ended prematurely") {}

BadArgumentError::BadArgumentError() : FormatError("printf: bad argument") {}

FieldRangeError::FieldRangeError(std::string_view what, std::string_view range,
                                 std::string_view directive)
    : FormatError("printf: " + std::string(what) + " is out of range (" + std::string(range) +
                  ") in \"" + std::string(directive) + "\""),
      directive_(directive) {}

void errorBadFormat(char c) { throw BadFormatError(c); }
void errorShortFormat() { throw ShortFormatError(); }
void errorMissingArgument() { throw MissingArgumentError(); }
void errorBadArgument() { throw BadArgumentError(); }

// Each formatter passes its own default for 'v'; any other conversion character is kept, and the
// caller's field is not changed.
FieldFormat vFmt(char c, FieldFormat field) {
  if (field.fmtChar == 'v') field.fmtChar = c;
  return field;
}

// The width is a minimum: text that already fills it is returned uncut.
std::string adjust(const FieldFormat& field, std::string_view prefix, std::string_view body) {
  const std::size_t natural = characterCount(prefix) + characterCount(body);
  std::string out;
  if (!field.fmtWidth || static_cast<std::size_t>(*field.fmtWidth) <= natural) {
    out.append(prefix).append(body);
    return out;
  }
  const std::size_t fill = static_cast<std::size_t>(*field.fmtWidth) - natural;
  if (field.fmtAdjust == FormatAdjustment::LeftAdjust) {
    out.append(prefix).append(body).append(fill, ' ');
  } else if (field.fmtAdjust == FormatAdjustment::ZeroPad) {
    // Zeros go between prefix and body, so the sign stays in front: "-" and "42" at width 6 give
    // "-00042".
    out.append(prefix).append(fill, '0').append(body);
  } else {
    out.append(fill, ' ').append(prefix).append(body);
  }
  return out;
}

std::string formatString(std::string_view text, const FieldFormat& field) {
  const FieldFormat f = vFmt('s', field);
  if (f.fmtChar != 's') errorBadFormat(f.fmtChar);
  // For strings the precision is a maximum, counted in characters rather than bytes.
  const std::string_view shown =
      f.fmtPrecision ? takeCharacters(text, static_cast<std::size_t>(*f.fmtPrecision)) : text;
  return adjust(f, "", shown);
}

std::string formatChar(char c, const FieldFormat& field) {
  const FieldFormat f = vFmt('c', field);
  if (f.fmtChar != 'c') errorBadFormat(f.fmtChar);
  FieldFormat asString = f;
  asString.fmtChar = 's';
  // A precision must not reach formatString, where 0 would drop the character altogether. The
  // conversion is set to 's' because formatString rejects anything else.
  asString.fmtPrecision.reset();
  return formatString(std::string_view(&c, 1), asString);
}

std::string formatInteger(std::int64_t value, const FieldFormat& field, int bits) {
  const int keep = keptBits(field.fmtModifiers, bits);
  // Narrowing comes before the sign is looked at, so it can change it: 200 under "%hhd" keeps 0xC8
  // and prints -56.
  const std::int64_t v = signExtend(static_cast<std::uint64_t>(value), keep);
  const auto pattern = static_cast<std::uint64_t>(v);
  // The magnitude of a negative number is taken in unsigned arithmetic, so INT64_MIN is fine.
  const std::uint64_t magnitude = v < 0 ? std::uint64_t{0} - pattern : pattern;
  return formatBits(pattern, v < 0, magnitude, keep, field);
}

std::string formatUnsigned(std::uint64_t value, const FieldFormat& field, int bits) {
  const int keep = keptBits(field.fmtModifiers, bits);
  const std::uint64_t kept = truncateBits(value, keep);
  // Narrowing modifiers reinterpret the kept bits as signed under a signed conversion.
  if (keep < bits && keep != 0 &&
      (field.fmtChar == 'd' || field.fmtChar == 'i' || field.fmtChar == 'v')) {
    // Reached only if the modifier keeps fewer bits than the type has. A 32-bit 200 under "%hhd"
    // prints -56, while under plain "%d" it takes the path below and prints 200.
    return formatInteger(signExtend(kept, keep), field, keep);
  }
  return formatBits(kept, false, kept, keep, field);
}

// The first character is the conversion and the rest is handed back. It is not checked here; the
// formatter rejects one it does not know.
FormatParse defaultParseFormat(std::string_view rest) {
  if (rest.empty()) errorShortFormat();
  return FormatParse{"", rest.front(), rest.substr(1)};
}

FormatParse integerParseFormat(std::string_view rest) {
  // Longer modifiers come before their own prefixes. Were "h" tried first, "hhd" would be read as
  // modifier "h" with conversion 'h'.
  for (std::string_view modifier : {"hh", "h", "ll", "l", "L"}) {
    if (rest.starts_with(modifier)) {
      FormatParse parse = defaultParseFormat(rest.substr(modifier.size()));
      parse.fpModifiers = std::string(modifier);
      return parse;
    }
  }
  return defaultParseFormat(rest);
}

namespace detail {

namespace {

// A width or precision that does not fit a field's int, found while a directive is read; the
// error is raised once the whole directive is known, so that its message can name it.
struct OutOfRange {
  std::string what;   // "field width 99999999999", "precision argument -1", ...
  std::string range;  // the values that would have been accepted
};

// Reads a decimal number; nothing when it exceeds INT_MAX. Every digit is consumed either way.
std::optional<int> readDecimal(std::string_view& text) {
  // n is at most INT_MAX before each step, so n * 10 + 9 fits in 64 bits. Text with no leading
  // digit yields 0, which is how a bare "." comes to mean precision 0.
  std::int64_t n = 0;
  bool fits = true;
  while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    n = n * 10 + (text.front() - '0');
    if (n > INT_MAX) {
      fits = false;
      n = 0;  // keeps the arithmetic in range; the value is refused anyway
    }
    text.remove_prefix(1);
  }
  if (!fits) return std::nullopt;
  return static_cast<int>(n);
}

// Advances the caller's index, so a "*" width, a "*" precision and the value itself take
// consecutive arguments in that order.
std::int64_t starArgument(const std::vector<UPrintf>& args, std::size_t& next) {
  if (next == args.size()) errorMissingArgument();
  const std::optional<std::int64_t> n = args[next].integer(args[next].arg);
  ++next;
  if (!n) errorBadArgument();
  return *n;
}

const std::string kIntRange = "0 to " + std::to_string(INT_MAX);

}  // namespace

std::string uprintf(std::string_view format, const std::vector<UPrintf>& args) {
  std::string out;
  std::size_t next = 0;
  while (!format.empty()) {
    const char c = format.front();
    format.remove_prefix(1);
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (format.starts_with('%')) {
      format.remove_prefix(1);
      out.push_back('%');
      continue;
    }
    // Checked before the directive is read, so a lone "%" with no arguments left reports the
    // missing argument, not the short format.
    if (next == args.size()) errorMissingArgument();

    // The directive is the text from its "%" up to what the argument's parse leaves over.
    const std::string_view atPercent(format.data() - 1, format.size() + 1);
    std::optional<OutOfRange> outOfRange;
    FieldFormat field;
    bool left = false;
    bool zero = false;
    // Flags may come in any order and may repeat. The first other character ends the loop without
    // being consumed. A leading 0 is taken here as a flag, so a literal width starts at a nonzero
    // digit.
    for (bool flags = true; flags && !format.empty();) {
      switch (format.front()) {
        case '-': left = true; break;
        case '0': zero = true; break;
        case '+': field.fmtSign = FormatSign::SignPlus; break;
        case ' ':
          // '+' beats ' ' whichever comes first.
          if (field.fmtSign != FormatSign::SignPlus) field.fmtSign = FormatSign::SignSpace;
          break;
        case '#': field.fmtAlternate = true; break;
        default: flags = false; continue;
      }
      format.remove_prefix(1);
    }
    if (format.starts_with('*')) {
      format.remove_prefix(1);
      const std::int64_t width = starArgument(args, next);
      // A negative width from an argument asks for left adjustment; its size must fit too.
      if (width < -INT_MAX || width > INT_MAX) {
        outOfRange = OutOfRange{"field width argument " + std::to_string(width),
                                "-" + std::to_string(INT_MAX) + " to " + std::to_string(INT_MAX)};
      } else if (width < 0) {
        left = true;
        // The check above excludes anything below -INT_MAX, so the negated value fits an int. An
        // argument of -6 means width 6, left-adjusted.
        field.fmtWidth = static_cast<int>(-width);
      } else {
        field.fmtWidth = static_cast<int>(width);
      }
    } else if (!format.empty() && format.front() >= '0' && format.front() <= '9') {
      // Keeps the start of the number; readDecimal shortens format, and the difference in size
      // gives the digits to quote.
      const std::string_view digits = format;
      field.fmtWidth = readDecimal(format);
      if (!field.fmtWidth) {
        outOfRange = OutOfRange{
            "field width " + std::string(digits.substr(0, digits.size() - format.size())),
            kIntRange};
      }
    }
    if (format.starts_with('.')) {
      format.remove_prefix(1);
      if (format.starts_with('*')) {
        format.remove_prefix(1);
        const std::int64_t precision = starArgument(args, next);
        // A negative precision from an argument counts as none given.
        if (precision < INT_MIN || precision > INT_MAX) {
          // An error already noted for the width is the one reported.
          if (!outOfRange) {
            outOfRange = OutOfRange{"precision argument " + std::to_string(precision),
                                    std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX)};
          }
        } else if (precision >= 0) {
          field.fmtPrecision = static_cast<int>(precision);
        }
      } else {
        const std::string_view digits = format;
        field.fmtPrecision = readDecimal(format);
        if (!field.fmtPrecision && !outOfRange) {
          outOfRange = OutOfRange{
              "precision " + std::string(digits.substr(0, digits.size() - format.size())),
              kIntRange};
        }
      }
    }
    // '-' wins over '0', whatever their order in the directive.
    if (left) {
      field.fmtAdjust = FormatAdjustment::LeftAdjust;
    } else if (zero) {
      field.fmtAdjust = FormatAdjustment::ZeroPad;
    }
    // Needed again because "*" may have used up the last argument since the check at the start of
    // the directive.
    if (next == args.size()) errorMissingArgument();
    if (format.empty()) errorShortFormat();
    const UPrintf& arg = args[next++];
    // The argument decides where its directive ends: scanning resumes at the rest its parse
    // returns.
    FormatParse parse = arg.parse(arg.arg, format);
    field.fmtModifiers = std::move(parse.fpModifiers);
    field.fmtChar = parse.fpChar;
    format = parse.fpRest;
    if (outOfRange) {
      // The directive's length is what lay after and including "%" less what is left over: for
      // "%99999999999d!" that is 14 - 1 = 13 bytes, which leaves out the "!". The min stops the
      // unsigned subtraction from wrapping.
      const std::size_t length = atPercent.size() - std::min(atPercent.size(), format.size());
      throw FieldRangeError(outOfRange->what, outOfRange->range, atPercent.substr(0, length));
    }
    out += arg.format(arg.arg, field);
  }
  // Arguments left over are an error too: the format ended before using them all.
  if (next != args.size()) errorShortFormat();
  return out;
}

}  // namespace detail

}  // namespace quorvane::format
