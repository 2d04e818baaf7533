#pragma once
// The operations of a plain enumeration of constructors without fields, written once.
//
// An enumeration E opts in by specializing EnumTraits<E> (count, readable, info()) and brings
// the operations into its own namespace with QUORVANE_ENUMERATION_OPERATIONS (and, when it can
// be read, QUORVANE_READ_OPERATIONS), so that they are found by argument-dependent lookup:
//
//   show(x), showsPrec(d, x, s), showList(xs, s), operator<<
//   ==, !=, <, <=, >, >=, <=> (the enum's own, by index), compare(x, y), max(x, y), min(x, y)
//   fromEnum(x), toEnum<E>(n), succ(x), pred(x), minBound<E>(), maxBound<E>()
//   enumFrom(x), enumFromThen(x, y), enumFromTo(x, z), enumFromThenTo(x, y, z)  (lazy)
//   formatArg(x, field), parseFormat(x, rest)
//   dataTypeOf(x), toConstr(x), typeRepOf(x), gunfold<E>(k, z, c), gfoldl(k, z, x), gmapT,
//   gmapQ<U>, gmapQr, gmapQl, gmapQi<U>, gmapM, gmapMp, gmapMo, dataCast1<E, R>, dataCast2<E, R>
//   readsPrec<E>(d, text), readList<E>(text), readPrec<E>(), readListPrec<E>(),
//   readMaybe<E>(text), read<E>(text)
//
// C++ lets a caller make a value outside the enumeration (static_cast<E>(200)). Every operation
// above that takes a value of E refuses such a value with std::out_of_range, naming the type and
// the value, before it reads anything; the language's own comparison operators compare the
// underlying integers and read nothing.

#include <compare>
#include <cstdint>
#include <optional>
#include <ostream>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "quorvane/platform/format.hpp"
#include "quorvane/platform/generic.hpp"
#include "quorvane/platform/lazy.hpp"
#include "quorvane/platform/located_error.hpp"
#include "quorvane/platform/read.hpp"

namespace quorvane::enumeration {

/// What an enumeration states of itself: names in declaration order, identity, call site.
struct EnumDescription {
  std::string_view typeName;                ///< The bare type name, as the messages show it.
  std::span<const std::string_view> names;  ///< The constructor names, in declaration order.
  std::string_view module;                  ///< The module that defines the type.
  std::string_view package;                 ///< The package that holds the module.
  CallSite site;                            ///< The call site that the range errors name.
};

/// The run-time facts of one enumeration, worked out once from its description.
class EnumInfo {
 public:
  /// Builds the type description, the constructor descriptions and the identity.
  explicit EnumInfo(const EnumDescription& description);

  /// The bare type name.
  std::string_view typeName() const noexcept { return typeName_; }
  /// The number of values.
  std::int64_t size() const noexcept { return static_cast<std::int64_t>(names_.size()); }
  /// The name of the value of index i.
  std::string_view name(std::int64_t i) const { return names_[static_cast<std::size_t>(i)]; }
  /// The index of the value of the given name, if there is one.
  std::optional<std::int64_t> indexOf(std::string_view name) const noexcept;
  /// The generic description of the type.
  const generic::DataType& dataType() const noexcept { return dataType_; }
  /// The generic description of the constructor of index i.
  const generic::Constr& constr(std::int64_t i) const {
    return constrs_[static_cast<std::size_t>(i)];
  }
  /// The run-time identity of the type.
  const generic::TypeRep& typeRep() const noexcept { return typeRep_; }
  /// The call site that the range errors name.
  const CallSite& site() const noexcept { return site_; }

  /// Fails with the range error of toEnum for the index n.
  [[noreturn]] void toEnumError(std::int64_t n) const;
  /// Fails with the range error of succ of the last value.
  [[noreturn]] void succError() const;
  /// Fails with the range error of pred of the first value.
  [[noreturn]] void predError() const;

 private:
  std::string_view typeName_;
  std::span<const std::string_view> names_;
  generic::DataType dataType_;
  std::vector<generic::Constr> constrs_;
  generic::TypeRep typeRep_;
  CallSite site_;
};

/// Opt-in for enumerations: a specialization sets enabled, count, readable and defines info().
template <class E>
struct EnumTraits {
  /// Types are not enumerations unless they say so.
  static constexpr bool enabled = false;
};

/// An enumeration that has opted in.
template <class E>
concept Enumeration = std::is_enum_v<E> && EnumTraits<E>::enabled;

/// An enumeration whose values can also be read back from their names.
template <class E>
concept ReadableEnumeration = Enumeration<E> && EnumTraits<E>::readable;

/// Fails with std::out_of_range for the value of the given underlying integer, which is not one
/// of the count values of the type of the given name.
[[noreturn]] void outOfRangeError(std::string_view typeName, std::int64_t value,
                                  std::int64_t count);

/// The index of x, its position in declaration order; fails with std::out_of_range when x is
/// not one of E's values.
template <Enumeration E>
constexpr std::int64_t fromEnum(E x) {
  const auto i = static_cast<std::int64_t>(static_cast<std::underlying_type_t<E>>(x));
  if (i < 0 || i >= EnumTraits<E>::count) {
    outOfRangeError(EnumTraits<E>::info().typeName(), i, EnumTraits<E>::count);
  }
  return i;
}

/// The value of index n; fails with a range error outside 0 to count - 1.
template <Enumeration E>
E toEnum(std::int64_t n) {
  if (n < 0 || n >= EnumTraits<E>::count) EnumTraits<E>::info().toEnumError(n);
  return static_cast<E>(n);
}

/// The first value.
template <Enumeration E>
constexpr E minBound() noexcept {
  return static_cast<E>(0);
}

/// The last value.
template <Enumeration E>
constexpr E maxBound() noexcept {
  return static_cast<E>(EnumTraits<E>::count - 1);
}

/// The next value; fails with a range error for the last one.
template <Enumeration E>
E succ(E x) {
  const std::int64_t i = fromEnum(x);
  if (i == EnumTraits<E>::count - 1) EnumTraits<E>::info().succError();
  return static_cast<E>(i + 1);
}

/// The previous value; fails with a range error for the first one.
template <Enumeration E>
E pred(E x) {
  const std::int64_t i = fromEnum(x);
  if (i == 0) EnumTraits<E>::info().predError();
  return static_cast<E>(i - 1);
}

/// The constructor name of x.
template <Enumeration E>
std::string show(E x) {
  return std::string(EnumTraits<E>::info().name(fromEnum(x)));
}

/// The name of x followed by s; the precedence is ignored, as a name never needs parentheses.
template <Enumeration E>
std::string showsPrec(int, E x, std::string_view s = {}) {
  std::string out(EnumTraits<E>::info().name(fromEnum(x)));
  out.append(s);
  return out;
}

/// "[", the names separated by ",", "]", then s.
template <std::ranges::input_range R>
requires Enumeration<std::ranges::range_value_t<R>> std::string showList(R&& xs,
                                                                         std::string_view s = {}) {
  using E = std::ranges::range_value_t<R>;
  std::string out = "[";
  bool first = true;
  for (E x : xs) {
    if (!first) out.push_back(',');
    first = false;
    out.append(EnumTraits<E>::info().name(fromEnum(x)));
  }
  out.push_back(']');
  out.append(s);
  return out;
}

/// Writes the name of x.
template <Enumeration E>
std::ostream& operator<<(std::ostream& out, E x) {
  return out << EnumTraits<E>::info().name(fromEnum(x));
}

/// The order of x and y, by index.
template <Enumeration E>
constexpr std::strong_ordering compare(E x, E y) {
  const std::int64_t i = fromEnum(x);
  return i <=> fromEnum(y);
}

/// The later of x and y (y when they are equal).
template <Enumeration E>
constexpr E max(E x, E y) {
  return compare(x, y) <= 0 ? y : x;
}

/// The earlier of x and y (x when they are equal).
template <Enumeration E>
constexpr E min(E x, E y) {
  return compare(x, y) <= 0 ? x : y;
}

namespace detail {

// The values of indices first, first + step, ... that do not pass bound (at most bound for a
// step >= 0, at least bound for a negative one); a step of 0 repeats first without end.
// Distances are taken in unsigned arithmetic, so no step can overflow.
template <Enumeration E>
Lazy<E> indexRange(std::int64_t first, std::int64_t step, std::int64_t bound) {
  if (step >= 0 ? first > bound : first < bound) co_return;
  std::int64_t x = first;
  for (;;) {
    co_yield static_cast<E>(x);
    if (step == 0) continue;
    const auto ux = static_cast<std::uint64_t>(x);
    const auto ubound = static_cast<std::uint64_t>(bound);
    const auto ustep = static_cast<std::uint64_t>(step);
    if (step > 0) {
      if (ubound - ux < ustep) co_return;
      x = static_cast<std::int64_t>(ux + ustep);
    } else {
      const std::uint64_t magnitude = std::uint64_t{0} - ustep;
      if (ux - ubound < magnitude) co_return;
      x = static_cast<std::int64_t>(ux - magnitude);
    }
  }
}

template <Enumeration E>
std::int64_t stepBetween(E x, E y) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(fromEnum(y)) -
                                   static_cast<std::uint64_t>(fromEnum(x)));
}

}  // namespace detail

/// The values from x up to the last one, ascending.
template <Enumeration E>
Lazy<E> enumFrom(E x) {
  return detail::indexRange<E>(fromEnum(x), 1, EnumTraits<E>::count - 1);
}

/// The values of indices i, j, 2j - i, ... for x of index i and y of index j, up to the last
/// value when i <= j and down to the first when i > j; endless when x equals y.
template <Enumeration E>
Lazy<E> enumFromThen(E x, E y) {
  const std::int64_t bound = x <= y ? EnumTraits<E>::count - 1 : 0;
  return detail::indexRange<E>(fromEnum(x), detail::stepBetween(x, y), bound);
}

/// The values from x up to z, ascending; empty when x comes after z.
template <Enumeration E>
Lazy<E> enumFromTo(E x, E z) {
  return detail::indexRange<E>(fromEnum(x), 1, fromEnum(z));
}

/// The values of indices i, i + d, ... with d = j - i that do not pass z; endless when x
/// equals y and x does not pass z.
template <Enumeration E>
Lazy<E> enumFromThenTo(E x, E y, E z) {
  return detail::indexRange<E>(fromEnum(x), detail::stepBetween(x, y), fromEnum(z));
}

/// Formats x under "s" or "v" as its name in a string field, never shortened by a precision;
/// any other conversion fails with the formatted-print facility's bad-format error.
template <Enumeration E>
std::string formatArg(E x, const format::FieldFormat& field) {
  const std::int64_t i = fromEnum(x);
  format::FieldFormat asString = format::vFmt('s', field);
  if (asString.fmtChar != 's') format::errorBadFormat(field.fmtChar);
  asString.fmtPrecision.reset();
  return format::formatString(EnumTraits<E>::info().name(i), asString);
}

/// An enumeration takes no modifiers: the conversion is the first character of the rest.
template <Enumeration E>
format::FormatParse parseFormat(E x, std::string_view rest) {
  fromEnum(x);
  return format::defaultParseFormat(rest);
}

/// The generic description of the type of x.
template <Enumeration E>
const generic::DataType& dataTypeOf(E x) {
  fromEnum(x);
  return EnumTraits<E>::info().dataType();
}

/// The generic description of the constructor of x.
template <Enumeration E>
const generic::Constr& toConstr(E x) {
  return EnumTraits<E>::info().constr(fromEnum(x));
}

/// The run-time identity of the type of x.
template <Enumeration E>
const generic::TypeRep& typeRepOf(E x) {
  fromEnum(x);
  return EnumTraits<E>::info().typeRep();
}

/// Reads one value: its name, in any number of parentheses; the precedence is ignored.
template <ReadableEnumeration E>
reading::ReadPrec<E> readPrec() {
  return reading::parens(reading::ReadPrec<E>([](int, std::string_view text) {
    reading::ReadS<E> out;
    const reading::Token t = reading::lexToken(text);
    if (t.kind != reading::TokenKind::Ident) return out;
    if (std::optional<std::int64_t> i = EnumTraits<E>::info().indexOf(t.text)) {
      out.emplace_back(static_cast<E>(*i), t.rest);
    }
    return out;
  }));
}

/// Reads a list of values, each as readPrec reads it.
template <ReadableEnumeration E>
reading::ReadPrec<std::vector<E>> readListPrec() {
  return reading::list(readPrec<E>());
}

/// Every reading of one value from the front of the text; the precedence is ignored.
template <ReadableEnumeration E>
reading::ReadS<E> readsPrec(int precedence, std::string_view text) {
  return readPrec<E>()(precedence, text);
}

/// Every reading of a list of values from the front of the text.
template <ReadableEnumeration E>
reading::ReadS<std::vector<E>> readList(std::string_view text) {
  return readListPrec<E>()(0, text);
}

/// The value that the whole text reads as, if it reads as exactly one.
template <ReadableEnumeration E>
std::optional<E> readMaybe(std::string_view text) {
  return reading::readMaybeWith(readPrec<E>(), text);
}

/// The value that the whole text reads as; fails with reading::NoParseError otherwise.
template <ReadableEnumeration E>
E read(std::string_view text) {
  return reading::readWith(readPrec<E>(), text);
}

}  // namespace quorvane::enumeration

namespace quorvane::generic {

/// Every enumeration is field-less; gunfold maps generic index g to the value of index g - 1,
/// and any index outside 1 to count to the last value.
template <class E>
requires enumeration::Enumeration<E>
struct FieldlessData<E> {
  /// Enumerations have no fields.
  static constexpr bool enabled = true;
  /// The value that gunfold builds for the constructor description c.
  static E fromConstr(const Constr& c) {
    const ConIndex g = c.index();
    const std::int64_t count = enumeration::EnumTraits<E>::count;
    return static_cast<E>(g >= 1 && g <= count ? g - 1 : count - 1);
  }
  /// Refuses a value outside the enumeration before a traversal looks at it.
  static void validate(E x) { enumeration::fromEnum(x); }
};

}  // namespace quorvane::generic

/// Brings the enumeration operations into the enclosing namespace (see the list above).
#define QUORVANE_ENUMERATION_OPERATIONS          \
  using ::quorvane::enumeration::compare;        \
  using ::quorvane::enumeration::dataTypeOf;     \
  using ::quorvane::enumeration::enumFrom;       \
  using ::quorvane::enumeration::enumFromThen;   \
  using ::quorvane::enumeration::enumFromThenTo; \
  using ::quorvane::enumeration::enumFromTo;     \
  using ::quorvane::enumeration::formatArg;      \
  using ::quorvane::enumeration::fromEnum;       \
  using ::quorvane::enumeration::max;            \
  using ::quorvane::enumeration::maxBound;       \
  using ::quorvane::enumeration::min;            \
  using ::quorvane::enumeration::minBound;       \
  using ::quorvane::enumeration::operator<<;     \
  using ::quorvane::enumeration::parseFormat;    \
  using ::quorvane::enumeration::pred;           \
  using ::quorvane::enumeration::show;           \
  using ::quorvane::enumeration::showList;       \
  using ::quorvane::enumeration::showsPrec;      \
  using ::quorvane::enumeration::succ;           \
  using ::quorvane::enumeration::toConstr;       \
  using ::quorvane::enumeration::toEnum;         \
  using ::quorvane::enumeration::typeRepOf;      \
  using ::quorvane::generic::dataCast1;          \
  using ::quorvane::generic::dataCast2;          \
  using ::quorvane::generic::gfoldl;             \
  using ::quorvane::generic::gmapM;              \
  using ::quorvane::generic::gmapMo;             \
  using ::quorvane::generic::gmapMp;             \
  using ::quorvane::generic::gmapQ;              \
  using ::quorvane::generic::gmapQi;             \
  using ::quorvane::generic::gmapQl;             \
  using ::quorvane::generic::gmapQr;             \
  using ::quorvane::generic::gmapT;              \
  using ::quorvane::generic::gunfold

/// Brings the reading operations into the enclosing namespace.
#define QUORVANE_READ_OPERATIONS               \
  using ::quorvane::enumeration::read;         \
  using ::quorvane::enumeration::readList;     \
  using ::quorvane::enumeration::readListPrec; \
  using ::quorvane::enumeration::readMaybe;    \
  using ::quorvane::enumeration::readPrec;     \
  using ::quorvane::enumeration::readsPrec
