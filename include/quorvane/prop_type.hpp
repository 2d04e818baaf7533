#pragma once
// The property selectors of the two testing modules.
//
// SystemFGen::PropType and SystemFClock::PropType have the same 17 constructors and the same
// operations, but are two distinct types: one names the properties over the reference calculus,
// the other those over the mutant calculus. Their operations are those listed in
// quorvane/platform/enumeration.hpp, reading included, as free functions of each namespace
// (show(p), readsPrec<PropType>(d, text), toEnum<PropType>(n), ...). They differ only in their
// run-time identity and in the call site that their range errors name.

#include <cstdint>

#include "quorvane/platform/enumeration.hpp"

// The constructors of both PropTypes, in declaration order: X(name) for each.
// clang-format off
#define QUORVANE_PROP_TYPES(X) \
  X(PropStrongNormalization) \
  X(PropStrongNormalizationStep) \
  X(PropEvalMakesProgress) \
  X(PropStepMakesProgress) \
  X(PropEvalShort) \
  X(PropBigSmallStep) \
  X(PropHnfNoStep) \
  X(PropEvalNoMoreSteps) \
  X(PropGenWellTyped) \
  X(PropPreservation) \
  X(PropParallelPreservation) \
  X(PropPreservationMulti) \
  X(PropProgress) \
  X(PropEvalSame) \
  X(PropPSame) \
  X(PropEvalStepSame) \
  X(PropTest)
// clang-format on
#define QUORVANE_PROP_TYPE_ENUMERATOR(name) name,

namespace quorvane::SystemFGen {

/// The properties over the reference calculus that the selector can name, in declaration order.
enum class PropType : std::uint8_t { QUORVANE_PROP_TYPES(QUORVANE_PROP_TYPE_ENUMERATOR) };

}  // namespace quorvane::SystemFGen

namespace quorvane::SystemFClock {

/// The properties over the mutant calculus that the selector can name, in declaration order.
enum class PropType : std::uint8_t { QUORVANE_PROP_TYPES(QUORVANE_PROP_TYPE_ENUMERATOR) };

}  // namespace quorvane::SystemFClock

/// SystemFGen's PropType is an enumeration of 17 values that can be read back.
template <>
struct quorvane::enumeration::EnumTraits<quorvane::SystemFGen::PropType> {
  /// PropType takes part in the enumeration operations.
  static constexpr bool enabled = true;
  /// PropType can be read from its names.
  static constexpr bool readable = true;
  /// The number of values.
  static constexpr std::int64_t count = 17;
  /// The names, type description, identity (module SystemFGen) and call site of PropType.
  static const EnumInfo& info();
};

/// SystemFClock's PropType is an enumeration of 17 values that can be read back.
template <>
struct quorvane::enumeration::EnumTraits<quorvane::SystemFClock::PropType> {
  /// PropType takes part in the enumeration operations.
  static constexpr bool enabled = true;
  /// PropType can be read from its names.
  static constexpr bool readable = true;
  /// The number of values.
  static constexpr std::int64_t count = 17;
  /// The names, type description, identity (module SystemFClock) and call site of PropType.
  static const EnumInfo& info();
};

namespace quorvane::SystemFGen {
QUORVANE_ENUMERATION_OPERATIONS;
QUORVANE_READ_OPERATIONS;
}  // namespace quorvane::SystemFGen

namespace quorvane::SystemFClock {
QUORVANE_ENUMERATION_OPERATIONS;
QUORVANE_READ_OPERATIONS;
}  // namespace quorvane::SystemFClock
