/*
 * Turns the compile-time description of an enumeration into the runtime data kept in EnumInfo, and
 * raises the errors for values that fall outside it. Construction maps each name, in the order
 * given, to a prefix constructor with no fields and builds the data type from them. The error
 * functions only throw; the members among them attach the stored site.
 */
#include "quorvane/platform/enumeration.hpp"

#include <stdexcept>

namespace quorvane::enumeration {

namespace {

generic::DataType describe(const EnumDescription& description) {
  std::vector<generic::ConstrSpec> specs;
  specs.reserve(description.names.size());
  for (std::string_view name : description.names) {
    specs.push_back(generic::ConstrSpec{std::string(name), {}, generic::Fixity::Prefix});
  }
  return generic::mkDataType(std::string(description.typeName), std::move(specs));
}

}  // namespace

// constrs_ is read from dataType_, so dataType_ has to be initialised first. The order of the
// member declarations decides that, not the order of this list.
EnumInfo::EnumInfo(const EnumDescription& description)
    : typeName_(description.typeName),
      names_(description.names),
      dataType_(describe(description)),
      constrs_(dataType_.constrs()),
      typeRep_(std::string(description.typeName), std::string(description.module),
               std::string(description.package)),
      site_(description.site) {}

// The match is exact and the first one wins; an unknown name gives nullopt.
std::optional<std::int64_t> EnumInfo::indexOf(std::string_view name) const noexcept {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<std::int64_t>(i);
  }
  return std::nullopt;
}

// Takes the count, not the last index: a count of 3 is reported as "0 to 2".
void outOfRangeError(std::string_view typeName, std::int64_t value, std::int64_t count) {
  throw std::out_of_range(std::string(typeName) + ": " + std::to_string(value) +
                          " is not a value of the enumeration (its indices are 0 to " +
                          std::to_string(count - 1) + ")");
}

void EnumInfo::toEnumError(std::int64_t n) const {
  throw LocatedError("toEnum{" + std::string(typeName_) + "}: tag (" + std::to_string(n) +
                         ") is outside of enumeration's range (0," + std::to_string(size() - 1) +
                         ")",
                     site_);
}

void EnumInfo::succError() const {
  throw LocatedError(
      "succ{" + std::string(typeName_) + "}: tried to take `succ' of last tag in enumeration",
      site_);
}

void EnumInfo::predError() const {
  throw LocatedError(
      "pred{" + std::string(typeName_) + "}: tried to take `pred' of first tag in enumeration",
      site_);
}

}  // namespace quorvane::enumeration
