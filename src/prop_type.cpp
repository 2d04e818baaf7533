/*
 * Supplies the run-time description of two separate PropType enumerations from one shared name
 * table. They differ only in the module and call site they report.
 */
#include "quorvane/prop_type.hpp"

#include <array>
#include <string_view>

namespace quorvane::enumeration {

namespace {

// Turns each entry of the shared list into a string, so the names follow the list's order.
#define QUORVANE_PROP_TYPE_NAME(name) #name,
constexpr std::array<std::string_view, 17> kPropTypeNames = {
    QUORVANE_PROP_TYPES(QUORVANE_PROP_TYPE_NAME)};
#undef QUORVANE_PROP_TYPE_NAME

// Both enums must end at PropTest in the table's last position, 16, or the build stops.
static_assert(static_cast<std::size_t>(SystemFGen::PropType::PropTest) + 1 ==
              kPropTypeNames.size());
static_assert(static_cast<std::size_t>(SystemFClock::PropType::PropTest) + 1 ==
              kPropTypeNames.size());

}  // namespace

const EnumInfo& EnumTraits<SystemFGen::PropType>::info() {
  static const EnumInfo info(EnumDescription{
      "PropType",
      kPropTypeNames,
      "SystemFGen",
      "quorvane",
      CallSite{"error", "src/SystemFGen", 210, 34, 38, "quorvane", "SystemFGen"},
  });
  return info;
}

const EnumInfo& EnumTraits<SystemFClock::PropType>::info() {
  static const EnumInfo info(EnumDescription{
      "PropType",
      kPropTypeNames,
      "SystemFClock",
      "quorvane",
      CallSite{"error", "src/SystemFClock", 212, 34, 38, "quorvane", "SystemFClock"},
  });
  return info;
}

}  // namespace quorvane::enumeration
