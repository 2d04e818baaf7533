#pragma once
// Run-time descriptions of data types and their constructors, run-time type identity, and the
// generic traversals of values without fields.
//
//   DataType = a name and a representation: algebraic (its constructors), int, float, char, none
//   Constr   = a constructor of a DataType: name, representation (1-based index for algebraic
//              constructors, the literal value otherwise), field names, fixity
//   TypeRep  = name, module, package and 128-bit fingerprint; equal when fingerprints are
//
// A traversal takes what it applies first (the function for the fields, then the combining
// function, start value, result wrapper or failure value) and the value last; for a value without
// fields the callables that would visit fields are never called.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::generic {

/// The 1-based index of a constructor within its algebraic data type.
using ConIndex = std::int64_t;

/// The representation kind of a data type.
enum class DataRepKind : std::uint8_t { AlgRep, IntRep, FloatRep, CharRep, NoRep };

/// The representation kind of a constructor.
enum class ConstrRepKind : std::uint8_t { AlgConstr, IntConstr, FloatConstr, CharConstr };

/// Whether a constructor is written before its fields or between them.
enum class Fixity : std::uint8_t { Prefix, Infix };

/// Base of every error raised by the generic facility.
class GenericError : public std::runtime_error {
 public:
  /// Builds the error from its complete message.
  explicit GenericError(const std::string& message) : std::runtime_error(message) {}
};

/// An operation that needs an algebraic data type, used on another kind.
class NotAlgebraicError : public GenericError {
 public:
  /// Builds "<operation> is not supported for <type>, as it is not an algebraic data type".
  NotAlgebraicError(std::string_view operation, std::string_view typeName);
};

/// A field asked for by position that the value does not have.
class MissingFieldError : public GenericError {
 public:
  /// Builds "gmapQi: constructor <name> has no field at index <i>".
  MissingFieldError(std::int64_t index, std::string_view constrName);
};

class Constr;

namespace detail {
struct ConstrNode;
struct DataTypeNode;
}  // namespace detail

/// What a constructor description says of one constructor, before it is bound to its type.
struct ConstrSpec {
  std::string name;  ///< The constructor's name.
  std::vector<std::string>
      fields;                      ///< Its field names; empty when it has none or they are unnamed.
  Fixity fixity = Fixity::Prefix;  ///< How it is written.
};

/// A shared, immutable description of a data type.
class DataType {
 public:
  /// The type's name, without module.
  const std::string& name() const noexcept;
  /// The representation kind.
  DataRepKind kind() const noexcept;
  /// Whether the type is algebraic.
  bool isAlgType() const noexcept { return kind() == DataRepKind::AlgRep; }
  /// The constructors in declaration order; empty unless the type is algebraic.
  std::vector<Constr> constrs() const;
  /// The constructor of 1-based index i; fails for a non-algebraic type or an index out of range.
  Constr indexConstr(ConIndex i) const;
  /// The largest constructor index; fails for a non-algebraic type.
  ConIndex maxConstrIndex() const;
  /// The constructor of the given name, if the type has one.
  std::optional<Constr> readConstr(std::string_view name) const;

  /// Two handles are equal when they describe a type of the same name and kind.
  friend bool operator==(const DataType& a, const DataType& b) noexcept;

 private:
  friend class Constr;
  friend DataType mkDataType(std::string, std::vector<ConstrSpec>);
  friend DataType mkPrimType(std::string, DataRepKind);
  friend Constr mkLiteralConstr(const DataType&, std::shared_ptr<const detail::ConstrNode>);
  explicit DataType(std::shared_ptr<const detail::DataTypeNode> node) : node_(std::move(node)) {}
  std::shared_ptr<const detail::DataTypeNode> node_;
};

/// A shared, immutable description of one constructor of a data type.
class Constr {
 public:
  /// The constructor's name; for literal constructors, the literal's text.
  const std::string& name() const noexcept;
  /// The representation kind.
  ConstrRepKind kind() const noexcept;
  /// The 1-based index within its algebraic type; fails for a constructor of another kind.
  ConIndex index() const;
  /// The field names.
  const std::vector<std::string>& fields() const noexcept;
  /// The fixity.
  Fixity fixity() const noexcept;
  /// The data type the constructor belongs to.
  DataType dataType() const;
  /// The value of an integer constructor, if it is one.
  std::optional<std::int64_t> intValue() const noexcept;
  /// The value of a float constructor, if it is one.
  std::optional<double> floatValue() const noexcept;
  /// The value of a character constructor, if it is one.
  std::optional<char32_t> charValue() const noexcept;

  /// Constructors are equal when their types are and their representations agree.
  friend bool operator==(const Constr& a, const Constr& b) noexcept;

 private:
  friend class DataType;
  friend Constr mkLiteralConstr(const DataType&, std::shared_ptr<const detail::ConstrNode>);
  Constr(std::shared_ptr<const detail::DataTypeNode> type,
         std::shared_ptr<const detail::ConstrNode> node)
      : type_(std::move(type)), node_(std::move(node)) {}
  std::shared_ptr<const detail::DataTypeNode> type_;
  std::shared_ptr<const detail::ConstrNode> node_;
};

/// An algebraic data type with these constructors; a constructor's index is the first position
/// of its name in the list, counted from 1.
DataType mkDataType(std::string name, std::vector<ConstrSpec> constrs);
/// A data type of the given non-algebraic kind.
DataType mkPrimType(std::string name, DataRepKind kind);
/// An integer data type.
inline DataType mkIntType(std::string name) {
  return mkPrimType(std::move(name), DataRepKind::IntRep);
}
/// A floating-point data type.
inline DataType mkFloatType(std::string name) {
  return mkPrimType(std::move(name), DataRepKind::FloatRep);
}
/// A character data type.
inline DataType mkCharType(std::string name) {
  return mkPrimType(std::move(name), DataRepKind::CharRep);
}
/// A data type without a representation.
inline DataType mkNoRepType(std::string name) {
  return mkPrimType(std::move(name), DataRepKind::NoRep);
}
/// The constructor of an integer value of an integer type.
Constr mkIntegralConstr(const DataType& type, std::int64_t value);
/// The constructor of a floating-point value of a float type.
Constr mkRealConstr(const DataType& type, double value);
/// The constructor of a character of a character type.
Constr mkCharConstr(const DataType& type, char32_t value);

/// A 128-bit type fingerprint.
struct Fingerprint {
  std::uint64_t high = 0;  ///< The upper 64 bits.
  std::uint64_t low = 0;   ///< The lower 64 bits.

  /// Fingerprints compare as 128-bit numbers.
  friend constexpr auto operator<=>(const Fingerprint&, const Fingerprint&) = default;
};

/// The fingerprint as 32 hexadecimal digits.
std::string showFingerprint(const Fingerprint& fingerprint);

/// The fingerprint of the type of the given name in the given module of the given package.
constexpr Fingerprint fingerprintOf(std::string_view package, std::string_view module,
                                    std::string_view name) {
  // Two independent 64-bit FNV-1a lanes over "package:module.name", each finished with the
  // SplitMix64 mixer so that nearby names spread over all bits.
  std::uint64_t a = 0xcbf29ce484222325ULL;
  std::uint64_t b = 0x84222325cbf29ce4ULL;
  auto feed = [&](std::string_view text) {
    for (char c : text) {
      const auto byte = static_cast<std::uint8_t>(c);
      a = (a ^ byte) * 0x100000001b3ULL;
      b = (b ^ byte) * 0x00000100000001b3ULL + 0x9e3779b97f4a7c15ULL;
    }
  };
  feed(package);
  feed(":");
  feed(module);
  feed(".");
  feed(name);
  auto mix = [](std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  };
  return Fingerprint{mix(a), mix(b ^ a)};
}

/// The run-time identity of a type.
class TypeRep {
 public:
  /// Names the type name of module module in package package, with its fingerprint.
  TypeRep(std::string name, std::string module, std::string package)
      : fingerprint_(fingerprintOf(package, module, name)),
        name_(std::move(name)),
        module_(std::move(module)),
        package_(std::move(package)) {}

  /// The type's name, without module.
  const std::string& name() const noexcept { return name_; }
  /// The module that defines the type.
  const std::string& module() const noexcept { return module_; }
  /// The package that holds the module.
  const std::string& package() const noexcept { return package_; }
  /// The 128-bit fingerprint.
  const Fingerprint& fingerprint() const noexcept { return fingerprint_; }

  /// Identities are equal when their fingerprints are.
  friend bool operator==(const TypeRep& a, const TypeRep& b) noexcept {
    return a.fingerprint_ == b.fingerprint_;
  }
  /// Identities are ordered by fingerprint.
  friend auto operator<=>(const TypeRep& a, const TypeRep& b) noexcept {
    return a.fingerprint_ <=> b.fingerprint_;
  }

 private:
  Fingerprint fingerprint_;
  std::string name_;
  std::string module_;
  std::string package_;
};

/// Opt-in for types whose values have no fields; a specialization supplies
/// `static T fromConstr(const Constr&)`, the value that gunfold builds for a constructor, and
/// may supply `static void validate(const T&)`, which every traversal calls first to refuse a
/// value that is not one of the type's.
template <class T>
struct FieldlessData {
  /// Types are not field-less unless they say so.
  static constexpr bool enabled = false;
};

/// A type whose values have no fields, so that every traversal is trivial.
template <class T>
concept Fieldless = FieldlessData<T>::enabled;

/// Checks x with the type's own validate, when it has one, before a traversal uses it.
template <Fieldless T>
void validateFieldless(const T& x) {
  if constexpr (requires { FieldlessData<T>::validate(x); }) FieldlessData<T>::validate(x);
}

/// Folds over the fields: for no fields, z applied to the value itself.
template <Fieldless T, class K, class Z>
auto gfoldl(K&&, Z&& z, const T& x) {
  validateFieldless(x);
  return std::forward<Z>(z)(x);
}

/// Builds a value of T from a constructor description: z applied to the value it names.
template <Fieldless T, class K, class Z>
auto gunfold(K&&, Z&& z, const Constr& c) {
  return std::forward<Z>(z)(FieldlessData<T>::fromConstr(c));
}

/// Transforms every field: the value unchanged.
template <Fieldless T, class F>
T gmapT(F&&, const T& x) {
  validateFieldless(x);
  return x;
}

/// Queries every field: the empty list of results of type U.
template <class U, Fieldless T, class F>
std::vector<U> gmapQ(F&&, const T& x) {
  validateFieldless(x);
  return {};
}

/// Right-associative query fold o(f(x1), o(f(x2), ... r)): r.
template <Fieldless T, class O, class R, class F>
R gmapQr(O&&, R r, F&&, const T& x) {
  validateFieldless(x);
  return r;
}

/// Left-associative query fold o(...o(r, f(x1)), ... f(xn)): r.
template <Fieldless T, class O, class R, class F>
R gmapQl(O&&, R r, F&&, const T& x) {
  validateFieldless(x);
  return r;
}

/// Queries the field at position i (from 0): there is none, so it fails with MissingFieldError.
template <class U, Fieldless T, class F>
U gmapQi(std::int64_t i, F&&, const T& x) {
  validateFieldless(x);
  throw MissingFieldError(i, toConstr(x).name());
}

/// Monadic transform of every field: the value given to the caller's result wrapper.
template <Fieldless T, class F, class W>
auto gmapM(F&&, W&& wrap, const T& x) {
  validateFieldless(x);
  return std::forward<W>(wrap)(x);
}

/// Transforms at least one field, or fails: with no field to change, the failure value.
template <Fieldless T, class F, class W, class R>
R gmapMp(F&&, W&&, R failure, const T& x) {
  validateFieldless(x);
  return failure;
}

/// Transforms exactly one field, or fails: with no field to change, the failure value.
template <Fieldless T, class F, class W, class R>
R gmapMo(F&&, W&&, R failure, const T& x) {
  validateFieldless(x);
  return failure;
}

/// Casts through a type constructor of one parameter: nothing, as T has no parameters.
template <Fieldless T, class R, class F>
std::optional<R> dataCast1(F&&) {
  return std::nullopt;
}

/// Casts through a type constructor of two parameters: nothing, as T has no parameters.
template <Fieldless T, class R, class F>
std::optional<R> dataCast2(F&&) {
  return std::nullopt;
}

}  // namespace quorvane::generic
