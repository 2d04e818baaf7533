/*
 * Describes types and their constructors at run time. DataType and Constr are handles onto shared
 * nodes: mkDataType stores its constructors inside the type's node, while the makers of integer,
 * real and character constructors allocate a separate node per literal and pair it with a
 * primitive type. Because handles share ownership, a Constr keeps its type alive after the
 * original DataType is gone.
 */
#include "quorvane/platform/generic.hpp"

#include <cstdio>
#include <sstream>
#include <variant>

namespace quorvane::generic {

namespace detail {

// kind decides how value is read. Algebraic and integer constructors both store an int64, so the
// variant alone cannot tell an index from a literal.
struct ConstrNode {
  std::string name;
  ConstrRepKind kind;
  // The constructor index of an algebraic constructor, the literal of any other.
  std::variant<std::int64_t, double, char32_t> value;
  std::vector<std::string> fields;
  Fixity fixity;
};

// Constr handles hold addresses of elements in constrs, so the vector must not change once the
// first handle exists. It stays empty for types made by mkPrimType.
struct DataTypeNode {
  std::string name;
  DataRepKind kind;
  // Algebraic constructors live here; a Constr handle to one shares ownership of the whole type,
  // so a type never holds a handle to itself.
  std::vector<ConstrNode> constrs;
};

}  // namespace detail

namespace {

const std::vector<std::string>& noFields() {
  static const std::vector<std::string> none;
  return none;
}

// Uses the stream's default of six significant digits, so 3.14159265 is named 3.14159. The exact
// number remains in the node's value.
std::string showReal(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Printable ASCII appears as itself; the quote, the backslash and everything else appear as a
// decimal code, so a newline gives '\10'.
std::string showChar(char32_t c) {
  if (c >= 0x20 && c < 0x7f && c != U'\'' && c != U'\\') {
    return std::string{'\'', static_cast<char>(c), '\''};
  }
  return "'\\" + std::to_string(static_cast<std::uint32_t>(c)) + "'";
}

}  // namespace

NotAlgebraicError::NotAlgebraicError(std::string_view operation, std::string_view typeName)
    : GenericError(std::string(operation) + " is not supported for " + std::string(typeName) +
                   ", as it is not an algebraic data type") {}

MissingFieldError::MissingFieldError(std::int64_t index, std::string_view constrName)
    : GenericError("gmapQi: constructor " + std::string(constrName) + " has no field at index " +
                   std::to_string(index)) {}

const std::string& DataType::name() const noexcept { return node_->name; }

DataRepKind DataType::kind() const noexcept { return node_->kind; }

std::vector<Constr> DataType::constrs() const {
  std::vector<Constr> out;
  out.reserve(node_->constrs.size());
  for (const detail::ConstrNode& c : node_->constrs) {
    // The aliasing shared_ptr points at the element but counts references on the whole type node,
    // so no constructor is copied or freed separately.
    out.push_back(Constr(node_, std::shared_ptr<const detail::ConstrNode>(node_, &c)));
  }
  return out;
}

// Indexes run from 1 to the number of constructors, so 0 throws, as does any index on a type that
// is not algebraic.
Constr DataType::indexConstr(ConIndex i) const {
  if (!isAlgType()) throw NotAlgebraicError("indexConstr", name());
  const auto count = static_cast<ConIndex>(node_->constrs.size());
  if (i < 1 || i > count) {
    throw GenericError("indexConstr: index " + std::to_string(i) + " is outside 1.." +
                       std::to_string(count) + " for " + name());
  }
  const detail::ConstrNode& c = node_->constrs[static_cast<std::size_t>(i - 1)];
  return Constr(node_, std::shared_ptr<const detail::ConstrNode>(node_, &c));
}

ConIndex DataType::maxConstrIndex() const {
  if (!isAlgType()) throw NotAlgebraicError("maxConstrIndex", name());
  return static_cast<ConIndex>(node_->constrs.size());
}

// Returns the first exact match. A primitive type has no stored constructors and so gives nullopt
// instead of throwing.
std::optional<Constr> DataType::readConstr(std::string_view name) const {
  for (const detail::ConstrNode& c : node_->constrs) {
    if (c.name == name) return Constr(node_, std::shared_ptr<const detail::ConstrNode>(node_, &c));
  }
  return std::nullopt;
}

// Separately built types are equal when name and kind agree; their constructor lists are not
// compared. The two PropType descriptions in src/prop_type.cpp therefore compare equal.
bool operator==(const DataType& a, const DataType& b) noexcept {
  return a.node_ == b.node_ || (a.name() == b.name() && a.kind() == b.kind());
}

const std::string& Constr::name() const noexcept { return node_->name; }

ConstrRepKind Constr::kind() const noexcept { return node_->kind; }

// Literals are refused here because their value is the literal itself; an integer literal would
// otherwise pass for an index.
ConIndex Constr::index() const {
  if (node_->kind != ConstrRepKind::AlgConstr) throw NotAlgebraicError("constrIndex", type_->name);
  return std::get<std::int64_t>(node_->value);
}

const std::vector<std::string>& Constr::fields() const noexcept { return node_->fields; }

Fixity Constr::fixity() const noexcept { return node_->fixity; }

DataType Constr::dataType() const { return DataType(type_); }

// Testing kind first keeps std::get from throwing, which a noexcept function could not survive.
// The next two accessors follow the same pattern.
std::optional<std::int64_t> Constr::intValue() const noexcept {
  if (node_->kind != ConstrRepKind::IntConstr) return std::nullopt;
  return std::get<std::int64_t>(node_->value);
}

std::optional<double> Constr::floatValue() const noexcept {
  if (node_->kind != ConstrRepKind::FloatConstr) return std::nullopt;
  return std::get<double>(node_->value);
}

std::optional<char32_t> Constr::charValue() const noexcept {
  if (node_->kind != ConstrRepKind::CharConstr) return std::nullopt;
  return std::get<char32_t>(node_->value);
}

// Names take no part. Real literals follow double comparison, so 0.0 equals -0.0 and a NaN
// constructor does not even equal itself.
bool operator==(const Constr& a, const Constr& b) noexcept {
  return a.dataType() == b.dataType() && a.node_->kind == b.node_->kind &&
         a.node_->value == b.node_->value;
}

DataType mkDataType(std::string name, std::vector<ConstrSpec> constrs) {
  auto node = std::make_shared<detail::DataTypeNode>();
  node->name = std::move(name);
  node->kind = DataRepKind::AlgRep;
  node->constrs.reserve(constrs.size());
  for (ConstrSpec& spec : constrs) {
    // The index is where the name first appears in the type's list, counted from 1.
    ConIndex index = 1;
    // The scan covers only constructors already added. Names A, B, A get indexes 1, 2, 1, so
    // indexConstr(3) returns an entry whose index() is 1.
    while (index <= static_cast<ConIndex>(node->constrs.size()) &&
           node->constrs[static_cast<std::size_t>(index - 1)].name != spec.name) {
      ++index;
    }
    node->constrs.push_back(detail::ConstrNode{std::move(spec.name), ConstrRepKind::AlgConstr,
                                               index, std::move(spec.fields), spec.fixity});
  }
  return DataType(std::move(node));
}

DataType mkPrimType(std::string name, DataRepKind kind) {
  auto node = std::make_shared<detail::DataTypeNode>();
  node->name = std::move(name);
  node->kind = kind;
  return DataType(std::move(node));
}

// Unlike an algebraic constructor, a literal's node has its own ownership, separate from the
// type's node.
Constr mkLiteralConstr(const DataType& type, std::shared_ptr<const detail::ConstrNode> node) {
  return Constr(type.node_, std::move(node));
}

// The type must have the matching representation, or this throws. The real and character makers
// check likewise, which keeps a literal's kind consistent with its type.
Constr mkIntegralConstr(const DataType& type, std::int64_t value) {
  if (type.kind() != DataRepKind::IntRep) {
    throw GenericError("mkIntegralConstr: " + type.name() + " is not an integer type");
  }
  return mkLiteralConstr(type, std::make_shared<const detail::ConstrNode>(detail::ConstrNode{
                                   std::to_string(value), ConstrRepKind::IntConstr, value,
                                   noFields(), Fixity::Prefix}));
}

Constr mkRealConstr(const DataType& type, double value) {
  if (type.kind() != DataRepKind::FloatRep) {
    throw GenericError("mkRealConstr: " + type.name() + " is not a floating-point type");
  }
  return mkLiteralConstr(
      type, std::make_shared<const detail::ConstrNode>(detail::ConstrNode{
                showReal(value), ConstrRepKind::FloatConstr, value, noFields(), Fixity::Prefix}));
}

Constr mkCharConstr(const DataType& type, char32_t value) {
  if (type.kind() != DataRepKind::CharRep) {
    throw GenericError("mkCharConstr: " + type.name() + " is not a character type");
  }
  return mkLiteralConstr(
      type, std::make_shared<const detail::ConstrNode>(detail::ConstrNode{
                showChar(value), ConstrRepKind::CharConstr, value, noFields(), Fixity::Prefix}));
}

std::string showFingerprint(const Fingerprint& fingerprint) {
  // Two halves of 16 hex digits plus the terminator. Zero padding keeps the halves apart: high 1
  // and low 2 give fifteen zeros, 1, fifteen zeros, 2.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx",
                static_cast<unsigned long long>(fingerprint.high),
                static_cast<unsigned long long>(fingerprint.low));
  return text;
}

}  // namespace quorvane::generic
