#pragma once
// The faults that can be switched into the mutant calculus.
//
// Mutant is a plain enumeration: its operations are those listed in
// quorvane/platform/enumeration.hpp, as free functions of this namespace (show(m), succ(m),
// toEnum<Mutant>(n), enumFromTo(m, q), formatArg(m, field), toConstr(m), ...). Its range errors
// are LocatedErrors that name the call site src/SystemFMutants:125:28 of module SystemFMutants.

#include <cstdint>
#include <vector>

#include "quorvane/platform/enumeration.hpp"

namespace quorvane::SystemFMutants {

/// One fault of the mutant calculus, or NoMutant for the reference rules; the index is the
/// position.
enum class Mutant : std::uint8_t {
  NoMutant,
  LiftVar,
  LiftLam,
  LiftTLamA,
  LiftTLamB,
  LiftTApp,
  SubstVar,
  SubstLT,
  SubstApp,
  SubstInTypeNoLift,
  SubstInTypeNoDecr,
  SubstInTypeLT,
  LiftTypeTVar,
  LiftTypeForAll,
  TSubstNoLift,
  TSubstNoIncr,
  AppForgetSubst,
  TAppForgetSubst,
  SubstSwapped,
  SubstNoIncr,
  SubstNoLift,
  SubstInTypeNoIncr,
  SubstNoLiftT,
  LiftTNoIncr,
  CondFalseToTrue,
};

}  // namespace quorvane::SystemFMutants

/// Mutant is an enumeration of 25 values, not read back from text.
template <>
struct quorvane::enumeration::EnumTraits<quorvane::SystemFMutants::Mutant> {
  /// Mutant takes part in the enumeration operations.
  static constexpr bool enabled = true;
  /// Mutant has no reading operations.
  static constexpr bool readable = false;
  /// The number of values.
  static constexpr std::int64_t count = 25;
  /// The names, type description, identity and call site of Mutant.
  static const EnumInfo& info();
};

namespace quorvane::SystemFMutants {

QUORVANE_ENUMERATION_OPERATIONS;

/// The 21 mutants of the experiments' catalogue: every fault before CondFalseToTrue except
/// SubstInTypeNoLift and TSubstNoLift, in index order; worked out once and then shared.
const std::vector<Mutant>& all_mutants();

}  // namespace quorvane::SystemFMutants
