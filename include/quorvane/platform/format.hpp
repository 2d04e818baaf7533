#pragma once
// Formatted print: a printf-style format string whose conversions are filled in by the
// arguments themselves. Each argument type supplies two functions, found by argument-dependent
// lookup (or declared here for the built-in types):
//
//   std::string formatArg(const T& x, const FieldFormat& field);    // the text of one field
//   FormatParse parseFormat(const T& x, std::string_view rest);     // its length modifiers
//
// A conversion is "%" [flags] [width] ["." precision] [modifiers] char, with the flags "-"
// (left adjust), "0" (pad with zeros), "+" and " " (sign of non-negative numbers) and "#"
// (alternate form); width and precision are decimal or "*", which takes them from the next
// (integer) argument. "%%" prints one "%". The conversion "v" stands for the type's natural one.
// A width or precision must fit an int: a decimal one from 0 to INT_MAX, a "*" width from
// -INT_MAX to INT_MAX (negative asks for left adjustment), a "*" precision from INT_MIN to
// INT_MAX (negative counts as none); any other is refused with FieldRangeError.

#include <concepts>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quorvane::format {

/// How a field narrower than its width is filled: text to the left, or zeros after the sign.
enum class FormatAdjustment : std::uint8_t { LeftAdjust, ZeroPad };

/// What a non-negative number shows in place of a minus sign: "+" or a space.
enum class FormatSign : std::uint8_t { SignPlus, SignSpace };

/// The parsed description of one conversion, handed to the argument's formatArg.
struct FieldFormat {
  std::optional<int> fmtWidth;                ///< Minimum field width, if given.
  std::optional<int> fmtPrecision;            ///< Precision, if given.
  std::optional<FormatAdjustment> fmtAdjust;  ///< Left adjustment or zero padding, if asked for.
  std::optional<FormatSign> fmtSign;          ///< Sign shown for non-negative numbers, if any.
  bool fmtAlternate = false;                  ///< Whether the alternate form ("#") was asked for.
  std::string fmtModifiers;                   ///< Length modifiers recognised by the argument.
  char fmtChar = 'v';                         ///< The conversion character.
};

/// What an argument's parseFormat found at the end of a conversion: modifiers, char, rest.
struct FormatParse {
  std::string fpModifiers;  ///< The length modifiers the argument recognised.
  char fpChar = 'v';        ///< The conversion character that follows them.
  std::string_view fpRest;  ///< The format text after the conversion character.
};

/// Base of every error raised by the formatted-print facility.
class FormatError : public std::runtime_error {
 public:
  /// Builds the error from its complete message.
  explicit FormatError(const std::string& message) : std::runtime_error(message) {}
};

/// A conversion character that the argument cannot be formatted with.
class BadFormatError : public FormatError {
 public:
  /// Builds "printf: bad formatting char 'c'" for the character c.
  explicit BadFormatError(char c);
  /// The rejected conversion character.
  char character() const noexcept { return character_; }

 private:
  char character_;
};

/// A format that ends before its conversion character, or before all arguments are used.
class ShortFormatError : public FormatError {
 public:
  /// Builds "printf: formatting string ended prematurely".
  ShortFormatError();
};

/// A conversion left without an argument.
class MissingArgumentError : public FormatError {
 public:
  /// Builds "printf: argument list ended prematurely".
  MissingArgumentError();
};

/// An argument of the wrong kind, such as a string given for a "*" width.
class BadArgumentError : public FormatError {
 public:
  /// Builds "printf: bad argument".
  BadArgumentError();
};

/// A width, precision or "*" argument outside the range of a field's int, which is refused
/// rather than replaced by another number; raised before anything of the field is built.
class FieldRangeError : public FormatError {
 public:
  /// Builds "printf: <what> is out of range (<range>) in \"<directive>\"", for example
  /// "printf: field width 99999999999 is out of range (0 to 2147483647) in \"%99999999999d\"".
  FieldRangeError(std::string_view what, std::string_view range, std::string_view directive);
  /// The whole directive, from its "%" to its conversion character.
  const std::string& directive() const noexcept { return directive_; }

 private:
  std::string directive_;
};

/// Raises BadFormatError for the conversion character c.
[[noreturn]] void errorBadFormat(char c);
/// Raises ShortFormatError.
[[noreturn]] void errorShortFormat();
/// Raises MissingArgumentError.
[[noreturn]] void errorMissingArgument();
/// Raises BadArgumentError.
[[noreturn]] void errorBadArgument();

/// The field format with the conversion "v" replaced by c; other conversions are kept.
FieldFormat vFmt(char c, FieldFormat field);

/// Lays out a prefix (sign, radix mark) and a body in the field's width and adjustment.
std::string adjust(const FieldFormat& field, std::string_view prefix, std::string_view body);

/// Formats text under conversion "s" ("v" counts as "s"): the precision truncates the text to
/// that many characters, the width and adjustment apply; any other conversion is rejected.
std::string formatString(std::string_view text, const FieldFormat& field);

/// Formats one character under conversion "c" ("v" counts as "c"), laid out as a string.
std::string formatChar(char c, const FieldFormat& field);

/// Formats a signed integer of the given width in bits under "d", "i", "u", "x", "X", "o", "b"
/// or "c" ("v" counts as "d"); the modifiers "hh", "h" and "l" narrow it to 8, 16 or 32 bits.
std::string formatInteger(std::int64_t value, const FieldFormat& field, int bits = 64);

/// Formats an unsigned integer of the given width in bits under the same conversions.
std::string formatUnsigned(std::uint64_t value, const FieldFormat& field, int bits = 64);

/// The parse of an argument without modifiers: the first character is the conversion.
FormatParse defaultParseFormat(std::string_view rest);

/// The parse of an integer argument, which accepts the modifiers "hh", "h", "l", "ll" and "L".
FormatParse integerParseFormat(std::string_view rest);

/// Formats a string argument.
inline std::string formatArg(std::string_view text, const FieldFormat& field) {
  return formatString(text, field);
}
/// A string argument takes no modifiers.
inline FormatParse parseFormat(std::string_view, std::string_view rest) {
  return defaultParseFormat(rest);
}
/// Formats a character argument.
inline std::string formatArg(char c, const FieldFormat& field) { return formatChar(c, field); }
/// A character argument takes no modifiers.
inline FormatParse parseFormat(char, std::string_view rest) { return defaultParseFormat(rest); }

/// An integer type that formats as a number (characters and booleans excluded).
template <class T>
concept FormattedInteger = std::integral<T> && !std::same_as<T, char> && !std::same_as<T, bool> &&
                           !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
                           !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;

/// Formats an integer argument at the width of its type, or at the width its modifiers name.
template <FormattedInteger T>
std::string formatArg(T value, const FieldFormat& field) {
  constexpr int bits = static_cast<int>(sizeof(T) * 8);
  if constexpr (std::is_signed_v<T>) {
    return formatInteger(static_cast<std::int64_t>(value), field, bits);
  } else {
    return formatUnsigned(static_cast<std::uint64_t>(value), field, bits);
  }
}
/// An integer argument accepts the C length modifiers.
template <FormattedInteger T>
FormatParse parseFormat(T, std::string_view rest) {
  return integerParseFormat(rest);
}

/// A type that can stand as an argument of printf.
template <class T>
concept PrintfArg = requires(const T& x, const FieldFormat& field, std::string_view rest) {
  { formatArg(x, field) } -> std::convertible_to<std::string>;
  { parseFormat(x, rest) } -> std::same_as<FormatParse>;
};

namespace detail {

// One argument with its two functions, erased so that the format walk is compiled once.
struct UPrintf {
  const void* arg;
  FormatParse (*parse)(const void*, std::string_view);
  std::string (*format)(const void*, const FieldFormat&);
  std::optional<std::int64_t> (*integer)(const void*);
};

template <class T>
UPrintf erase(const T& x) {
  return UPrintf{
      &x,
      [](const void* p, std::string_view rest) -> FormatParse {
        return parseFormat(*static_cast<const T*>(p), rest);
      },
      [](const void* p, const FieldFormat& field) -> std::string {
        return formatArg(*static_cast<const T*>(p), field);
      },
      [](const void* p) -> std::optional<std::int64_t> {
        if constexpr (FormattedInteger<T>) {
          return static_cast<std::int64_t>(*static_cast<const T*>(p));
        } else {
          (void)p;
          return std::nullopt;
        }
      },
  };
}

std::string uprintf(std::string_view format, const std::vector<UPrintf>& args);

}  // namespace detail

/// The text of the format with every conversion replaced by its formatted argument; call it as
/// format::printf, since an unqualified call with standard-library arguments also finds
/// std::printf.
template <PrintfArg... Args>
std::string printf(std::string_view format, const Args&... args) {
  return detail::uprintf(format, std::vector<detail::UPrintf>{detail::erase(args)...});
}

/// Writes the text of printf(format, args...) to the stream.
template <PrintfArg... Args>
void hPrintf(std::ostream& out, std::string_view format, const Args&... args) {
  out << printf(format, args...);
}

}  // namespace quorvane::format
